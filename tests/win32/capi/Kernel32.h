/* The few kernel32 functions the C interface's test programs call
 * themselves, declared here so that the programs need no <windows.h> (a
 * program built for the MSVC target has no Windows SDK on this machine). */
#ifndef DI_TEST_KERNEL32_H
#define DI_TEST_KERNEL32_H

#include <stddef.h>

/* On 32-bit x86 a __stdcall function removes its own arguments from the stack, so a declaration or
   a callback without it would leave the stack pointer wrong. On x64 there is one convention and
   the word has no effect. */
#define DI_TEST_WINAPI __stdcall
#define DI_TEST_IMPORT __declspec(dllimport)

/* Handles are plain void pointers here, and unsigned long stands for the system's DWORD: it has 32
   bits on Windows, in 64-bit programs too. */
DI_TEST_IMPORT void* DI_TEST_WINAPI GetStdHandle(unsigned long which);
DI_TEST_IMPORT int DI_TEST_WINAPI WriteFile(void* file, const void* data, unsigned long size,
                                            unsigned long* written, void* overlapped);
DI_TEST_IMPORT void DI_TEST_WINAPI ExitProcess(unsigned code);
DI_TEST_IMPORT unsigned DI_TEST_WINAPI GetACP(void);
DI_TEST_IMPORT void* DI_TEST_WINAPI CreateEventA(void* security, int manual, int initial,
                                                 const char* name);
DI_TEST_IMPORT int DI_TEST_WINAPI CloseHandle(void* handle);
DI_TEST_IMPORT void* DI_TEST_WINAPI CreateThread(void* security, size_t stack,
                                                 unsigned long(DI_TEST_WINAPI* start)(void*),
                                                 void* parameter, unsigned long flags,
                                                 unsigned long* id);
/* Returns 0 when the object was signalled in time, which is the value the tests compare with. */
DI_TEST_IMPORT unsigned long DI_TEST_WINAPI WaitForSingleObject(void* handle,
                                                                unsigned long timeout);
DI_TEST_IMPORT unsigned long DI_TEST_WINAPI GetCurrentProcessId(void);
DI_TEST_IMPORT int DI_TEST_WINAPI DeleteFileA(const char* name);
/* Returns 0xFFFFFFFF when there is no such file. */
DI_TEST_IMPORT unsigned long DI_TEST_WINAPI GetFileAttributesA(const char* name);

/* The start-up record and the result of CreateProcessA, as kernel32 lays
 * them out. */
typedef struct DITestStartupInfo {
    /* Must hold the size of the record before the call; the other members may be zero. */
    unsigned long cb;
    char* reserved;
    char* desktop;
    char* title;
    unsigned long x, y, xSize, ySize, xCountChars, yCountChars, fillAttribute, flags;
    unsigned short showWindow, reserved2Size;
    unsigned char* reserved2;
    void* input;
    void* output;
    void* error;
} DITestStartupInfo;

/* CreateProcessA fills this in. Both handles then belong to the caller, who closes each with
   CloseHandle, even when only the process is waited for. */
typedef struct DITestProcessInformation {
    void* process;
    void* thread;
    unsigned long processId;
    unsigned long threadId;
} DITestProcessInformation;

DI_TEST_IMPORT int DI_TEST_WINAPI CreateProcessA(const char* application, char* commandLine,
                                                 void* processSecurity, void* threadSecurity,
                                                 int inherit, unsigned long flags,
                                                 void* environment, const char* directory,
                                                 DITestStartupInfo* startup,
                                                 DITestProcessInformation* information);
DI_TEST_IMPORT unsigned long DI_TEST_WINAPI GetModuleFileNameA(void* module, char* name,
                                                               unsigned long size);
DI_TEST_IMPORT int DI_TEST_WINAPI GetExitCodeProcess(void* process, unsigned long* code);

#endif
