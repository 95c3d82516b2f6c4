/* The entry point and the memory functions of a test program linked
 * without any C runtime (the MSVC-target build): the program's main runs
 * and its result is the process's exit code. The compiler may still call
 * memset and memcpy for aggregate copies, so they are defined here. */
#include "Kernel32.h"

#include <stddef.h>

int main(void);

void* memset(void* to, int value, size_t n) {
    unsigned char* p = (unsigned char*)to;
    while (n-- > 0)
        *p++ = (unsigned char)value;
    return to;
}

void* memcpy(void* to, const void* from, size_t n) {
    unsigned char* p = (unsigned char*)to;
    const unsigned char* q = (const unsigned char*)from;
    while (n-- > 0)
        *p++ = *q++;
    return to;
}

void mainCRTStartup(void) {
    ExitProcess((unsigned)main());
}
