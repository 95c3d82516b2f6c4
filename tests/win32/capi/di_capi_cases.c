/* The C interface's table of cases, in plain C99 on kernel32 alone, so
 * that the same source runs built by MinGW's gcc and built by clang for
 * the MSVC target without any C runtime, with the cases every system
 * shares (tests/common/capi/CApiCases.c). Each failed check prints
 * "FAIL <case>: <what>" with the thread's last error, the end "all cases
 * passed" or "some cases failed"; the exit code is the number of failures.
 * The program runs under the UTF-8 code page (its manifest), which the
 * invalid text cases need. Started with --partner, it is the second process
 * of the abandonment case; with --writer, that of the watch case. The
 * child-process cases run the test helpers di_argv_echo, di_child_probe
 * and di_utf8_args, found in the program's own directory. */
#include "Kernel32.h"

#include "capi/CApiCases.h"
#include "di/di.h"

#include <stddef.h>
#include <stdint.h>

#ifndef DI_TEST_VERSION_MAJOR
#error "DI_TEST_VERSION_MAJOR: the library's major version"
#endif

/* Writes through kernel32 directly, as a build without a C runtime has no stdio. The number -11
   asks for the standard output handle. The count of written bytes is ignored, but WriteFile needs
   a place for it when it is given no overlapped record. */
void Out(const char* text) {
    unsigned long written = 0;
    WriteFile(GetStdHandle((unsigned long)-11), text, (unsigned long)Length(text), &written, 0);
}

/* 65001 is the number of the UTF-8 code page. The manifest decides it for the process, so the
   answer does not change during a run. */
int CodePageIsUtf8(void) {
    return GetACP() == 65001;
}

/* ---- System texts, OS version, directories, modules ------------------------- */

static void SystemAndModules(void) {
    /* One buffer serves several cases in turn, and what one case leaves in it can be the input of
       the next, as the temporary directory is below. */
    char text[512];
    size_t needed = 0;
    di_os_version os;
    di_version version = 0;
    di_version_fixed fixed;
    di_dll dll = 0;
    di_symbol symbol = 0;
    uint32_t language = 0, page = 0;

    /* The name a failed check prints. Set it before the first check of a case, or the failure is
       reported under the case before. */
    current = "system_error_text";
    /* The needed size counts the closing NUL, so it is one more than the text's length, and more
       than 1 for a text that is not empty. */
    if (Check(di_system_error_text(2, text, sizeof text, &needed) == DI_OK, "code 2"))
        Check(needed == Length(text) + 1 && needed > 1, "text and needed");
    CheckFailure(di_system_error_text(0x2FFFFFFFu, text, sizeof text, 0), DI_E_NOT_FOUND,
                 "no text for the code");

    current = "os_version";
    /* Version 6.1 is Windows 7, so the Wine prefix the tests run in must report that version. */
    if (Check(di_os_version_get(&os) == DI_OK, "version"))
        Check(os.major == 6 && os.minor == 1 && os.platform == DI_OS_WINNT, "Windows 7 of Wine");

    current = "temp_directory";
    CheckFailure(di_temp_directory(0, 4, &needed), DI_E_INVALID_ARGUMENT, "null buffer, size 4");
    if (Check(di_temp_directory(text, sizeof text, &needed) == DI_OK, "temp"))
        Check(needed > 1 && text[needed - 2] == '\\', "trailing backslash");
    /* Uses the directory that the case above left in text, so the two cases must stay in this
       order. */
    current = "temp_file_name";
    {
        char name[512];
        /* The 1 asks for the file to be made and kept, not just named; that is why the test has to
           delete it itself. */
        if (Check(di_temp_file_name(text, 1, name, sizeof name, 0) == DI_OK, "kept name")) {
            Check(StartsWith(name, text), "in the directory");
            Check(GetFileAttributesA(name) != 0xFFFFFFFFul, "file made");
            DeleteFileA(name);
        }
        CheckFailure(di_temp_file_name("C:\\no\\such\\dir", 0, name, sizeof name, 0),
                     DI_E_NOT_FOUND, "missing directory");
        /* The system code belongs to the failure just before it, so it is read before another call
           of the library can replace it. */
        Check(di_last_system_code() != 0, "system code given");
    }

    current = "version_resource";
    /* The checks inside need an open version, and it is closed inside too, so a failed open skips
       them all and leaves nothing to close. */
    if (Check(di_version_open("di.dll", &version) == DI_OK, "open di.dll")) {
        if (Check(di_version_fixed_get(version, &fixed) == DI_OK, "fixed"))
            Check(fixed.file[0] == DI_TEST_VERSION_MAJOR, "file version major");
        /* The item is chosen by language and code page: 0x0409 is US English and 1200, or 0x04B0
           in hexadecimal, is the code page of UTF-16 text. */
        if (Check(di_version_item(version, "ProductName", 0x0409, 1200, text, sizeof text, 0) ==
                      DI_OK,
                  "ProductName"))
            Check(Same(text, "di"), "ProductName text");
        CheckFailure(di_version_item(version, "NoSuchItem", 0x0409, 1200, text, sizeof text, 0),
                     DI_E_NOT_FOUND, "missing item");
        if (Check(di_version_translation(version, 0, &language, &page) == DI_OK, "translation"))
            Check(language == 0x0409 && page == 1200, "translation pair");
        /* The resource has one translation, at index 0. Index 1 must end the enumeration with its
           own status and not with a general failure. */
        CheckFailure(di_version_translation(version, 1, &language, &page), DI_E_NO_MORE_ITEMS,
                     "past the last translation");
        di_version_close(version);
    }
    CheckFailure(di_version_open("C:\\no\\such\\file.dll", &version), DI_E_NOT_FOUND,
                 "missing module");

    current = "dll_load";
    /* Every Windows process has kernel32 loaded, so this load depends on no file of the tests. */
    if (Check(di_dll_load("kernel32.dll", &dll) == DI_OK, "load kernel32")) {
        if (Check(di_dll_symbol(dll, "GetCurrentProcessId", &symbol) == DI_OK, "symbol")) {
            /* The pointer type must carry the calling convention of the real function, or the call
               would upset the stack on 32-bit x86. The process id is a good witness: the looked-up
               function and the imported one must return the same number. */
            typedef unsigned long(DI_TEST_WINAPI * Pid)(void);
            Check(((Pid)symbol)() == GetCurrentProcessId(), "the symbol runs");
        }
        CheckFailure(di_dll_symbol(dll, "NoSuchExport", &symbol), DI_E_NOT_FOUND, "missing export");
        Check(di_dll_close(dll) == DI_OK, "close");
    }
    CheckFailure(di_dll_load("no-such-library.dll", &dll), DI_E_LOAD_FAILED, "missing library");
    /* 126 is the system's code for a module that was not found. It shows that the library's
       general status keeps the exact cause beside it. */
    Check(di_last_system_code() == 126, "ERROR_MOD_NOT_FOUND");
}

/* ---- Registry ---------------------------------------------------------------- */

/* The builds of both compilers and architectures may run at the same time
 * in one Wine prefix: each has its own key and object names. */
#if defined(_MSC_VER) && defined(_WIN64)
#define BUILD_NAME "msvc64"
#elif defined(_MSC_VER)
/* _MSC_VER is defined when clang builds for the MSVC target and not by MinGW's gcc; _WIN64 tells
   the two architectures apart. */
#define BUILD_NAME "msvc32"
#elif defined(_WIN64)
#define BUILD_NAME "mingw64"
#else
#define BUILD_NAME "mingw32"
#endif
/* The literals join to one path, for example Software\DITest\di_capi_cases_mingw64. The registry,
   watch and handle cases all work under this key and delete it when they are done, so they cannot
   run side by side in one program. */
#define TEST_KEY "Software\\DITest\\di_capi_cases_" BUILD_NAME

/* Takes one key through its whole life: made, filled, enumerated, emptied and deleted. The steps
   build on each other, as the enumeration counts the values written before it, so a value added
   above changes the count expected below. */
static void Registry(void) {
    di_regkey user = 0, key = 0, sub = 0;
    uint32_t dword = 0, type = 0;
    uint64_t qword = 0;
    char text[256];
    unsigned char raw[8];
    size_t needed = 0, count = 0;
    static const char* const items[] = {"red", "green"};
    static const unsigned char bytes[] = {1, 2, 0, 3};

    current = "registry_open_create";
    if (!Check(di_regkey_root(DI_HKEY_CURRENT_USER, &user) == DI_OK, "root"))
        return;
    /* Clears what an earlier run that broke off may have left. The result is ignored, because
       normally there is no such key. */
    di_regkey_delete_tree(user, TEST_KEY, 0);
    CheckFailure(di_regkey_open(user, TEST_KEY, DI_KEY_READ, &key), DI_E_NOT_FOUND, "missing key");
    /* Code 2 is the system's answer for a missing key, read before the next call can replace it. */
    Check(di_last_system_code() == 2, "ERROR_FILE_NOT_FOUND");
    /* Without the key nothing below can be tested, so the function gives back the root handle and
       leaves. */
    if (!Check(di_regkey_create(user, TEST_KEY, DI_KEY_ALL_ACCESS, &key) == DI_OK, "create")) {
        di_regkey_close(user);
        return;
    }

    current = "registry_values";
    Check(di_regkey_set_dword(key, "Count", 42) == DI_OK, "set dword");
    Check(di_regkey_set_qword(key, "Big", 0x123456789ABCDEF0ull) == DI_OK, "set qword");
    /* The title ends in a trade mark sign, three bytes in UTF-8, so it comes back whole only if
       the library converts the text correctly both ways. */
    Check(di_regkey_set_string(key, "Title", "Widget \xE2\x84\xA2", 0) == DI_OK, "set string");
    /* The last argument 1 stores the text as one with variables to expand. Whether they are
       expanded is decided by the reader, with the third argument of di_regkey_get_string. */
    Check(di_regkey_set_string(key, "Home", "%SystemRoot%\\x", 1) == DI_OK, "set expand");
    Check(di_regkey_set_multi(key, "Colours", items, 2) == DI_OK, "set multi");
    /* The bytes have a zero in their middle, so a length taken from a closing NUL would give 2
       instead of 4. */
    Check(di_regkey_set_raw(key, "Blob", DI_REG_BINARY, bytes, sizeof bytes) == DI_OK, "set raw");
    if (Check(di_regkey_get_dword(key, "Count", &dword) == DI_OK, "get dword"))
        Check(dword == 42, "dword");
    if (Check(di_regkey_get_qword(key, "Big", &qword) == DI_OK, "get qword"))
        Check(qword == 0x123456789ABCDEF0ull, "qword");
    if (Check(di_regkey_get_string(key, "Title", 0, text, sizeof text, 0) == DI_OK, "get string"))
        Check(Same(text, "Widget \xE2\x84\xA2"), "string");
    if (Check(di_regkey_get_string(key, "Home", 0, text, sizeof text, 0) == DI_OK, "unexpanded"))
        Check(Same(text, "%SystemRoot%\\x"), "as stored");
    /* The system directory differs between machines, so the check only asks that no percent sign
       leads and that a colon follows the drive letter. */
    if (Check(di_regkey_get_string(key, "Home", 1, text, sizeof text, 0) == DI_OK, "expanded"))
        Check(text[0] != '%' && text[1] == ':', "expanded text");
    /* The items lie one behind the other: red with its NUL takes 4 bytes, green with its NUL takes
       6 and starts at offset 4, and the closing NUL at offset 10 makes 11. */
    if (Check(di_regkey_get_multi(key, "Colours", text, sizeof text, &needed) == DI_OK, "multi"))
        Check(needed == 11 && Same(text, "red") && Same(text + 4, "green") && text[10] == '\0',
              "items, NULs and the closing NUL");
    if (Check(di_regkey_get_raw(key, "Blob", &type, raw, sizeof raw, &needed) == DI_OK, "raw"))
        Check(type == DI_REG_BINARY && needed == 4 && raw[1] == 2 && raw[3] == 3, "raw bytes");
    /* Values are not converted between types: text is refused as a number here, and a number as
       text in the next check. */
    CheckFailure(di_regkey_get_dword(key, "Title", &dword), DI_E_WRONG_TYPE, "text as dword");
    CheckFailure(di_regkey_get_string(key, "Count", 0, text, sizeof text, 0), DI_E_WRONG_TYPE,
                 "dword as text");
    CheckFailure(di_regkey_get_dword(key, "Missing", &dword), DI_E_NOT_FOUND, "missing value");
    /* Offers 2 bytes for a value of 4. The call must refuse and not hand over the first half as if
       it were the whole. */
    CheckFailure(di_regkey_get_raw(key, "Blob", &type, raw, 2, &needed), DI_E_BUFFER_TOO_SMALL,
                 "raw buffer too small");
    /* The refused call still tells size and type, so a caller can bring a buffer of 4 bytes and
       ask again. */
    Check(needed == 4 && type == DI_REG_BINARY, "needed and type of a small buffer");

    current = "registry_enumerate";
    /* The body is empty, as the call in the condition does the work; count ends as the index of
       the first refused call, which is the number of values. */
    for (count = 0;
         di_regkey_enum_value(key, (uint32_t)count, text, sizeof text, 0, &type) == DI_OK;
         ++count) {
    }
    /* Six values were set: Count, Big, Title, Home, Colours and Blob. The last status must be read
       at once, since it tells a list that ended from a call that failed for another reason. */
    Check(count == 6 && di_last_status() == DI_E_NO_MORE_ITEMS, "six values, then no more");
    Check(di_regkey_create(key, "Window", DI_KEY_ALL_ACCESS, &sub) == DI_OK, "subkey");
    if (Check(di_regkey_enum_subkey(key, 0, text, sizeof text, 0) == DI_OK, "subkey 0"))
        Check(Same(text, "Window"), "subkey name");
    CheckFailure(di_regkey_enum_subkey(key, 1, text, sizeof text, 0), DI_E_NO_MORE_ITEMS,
                 "past the last subkey");

    current = "registry_delete";
    Check(di_regkey_delete_value(key, "Count") == DI_OK, "delete value");
    /* The second deletion must report the missing value, which also proves that the first one
       really removed it. */
    CheckFailure(di_regkey_delete_value(key, "Count"), DI_E_NOT_FOUND, "deleted value");
    Check(di_regkey_close(sub) == DI_OK, "close subkey");
    {
        di_regkey deep = 0;
        /* Gives Window a subkey of its own, so that the plain deletion below has something to
           refuse. */
        Check(di_regkey_create(key, "Window\\Deep", DI_KEY_ALL_ACCESS, &deep) == DI_OK, "deep");
        di_regkey_close(deep);
    }
    /* di_regkey_delete_key removes a leaf only, so Deep has to go before Window. Whole branches
       are the task of di_regkey_delete_tree. */
    CheckFailure(di_regkey_delete_key(key, "Window"), DI_E_HAS_SUBKEYS, "key with subkeys");
    Check(di_regkey_delete_key(key, "Window\\Deep") == DI_OK, "delete leaf");
    Check(di_regkey_delete_key(key, "Window") == DI_OK, "delete emptied key");

    current = "registry_views";
    {
        di_regkey view32 = 0, view64 = 0;
        /* Made through the 32-bit view and opened through the 64-bit one: were the two views
           separate here, the open would find no key. The key View itself goes with the tree below. */
        Check(di_regkey_create(user, TEST_KEY "\\View", DI_KEY_ALL_ACCESS | DI_KEY_WOW64_32KEY,
                               &view32) == DI_OK,
              "32-bit view");
        Check(di_regkey_open(user, TEST_KEY "\\View", DI_KEY_READ | DI_KEY_WOW64_64KEY, &view64) ==
                  DI_OK,
              "HKCU is shared by both views");
        di_regkey_close(view32);
        di_regkey_close(view64);
    }
    di_regkey_close(key);
    Check(di_regkey_delete_tree(user, TEST_KEY, 0) == DI_OK, "delete tree");
    /* Opening and deleting again must both fail now, which shows that the whole tree went and not
       just the top key's values. */
    CheckFailure(di_regkey_open(user, TEST_KEY, DI_KEY_READ, &key), DI_E_NOT_FOUND, "tree gone");
    CheckFailure(di_regkey_delete_tree(user, TEST_KEY, 0), DI_E_NOT_FOUND, "tree again");
    di_regkey_close(user);
}

/* ---- Mutexes, semaphores, events ------------------------------------------------ */

static di_mutex ownedByEndedThread;

/* Parameters of di_mutex_create: the name, whether the caller owns it from the start, whether the
   name must be new, and the result. The handle goes into a static variable because it has to
   outlive the thread: with its last handle closed the mutex would cease to exist, and no one could
   find it abandoned. */
static unsigned long DI_TEST_WINAPI OwnAndEnd(void* name) {
    /* Owned at creation; the thread ends without releasing it. */
    di_mutex_create((const char*)name, 1, 1, &ownedByEndedThread);
    return 0;
}

/* The second process of the abandonment case: it takes the mutex, says so,
 * waits to be told to go, and ends without releasing it. */
static int Partner(const char* mutexName, const char* readyName, const char* goName) {
    /* Runs in the child that MutexAbandonedByProcess starts, with the three names from its command
       line. It returns 2 when the set-up fails and 3 when the signal to go does not come, so the
       parent's exit code check tells a failed partner from a good one. */
    di_mutex m = 0;
    di_event ready = 0, go = 0;
    /* The order matters: the mutex is owned before ready is set, so the parent can rely on the
       ownership once it sees the signal. The chain stops at the first failure, and ready then
       stays unset. */
    if (di_mutex_create(mutexName, 1, 1, &m) != DI_OK ||
        di_event_open(readyName, &ready) != DI_OK || di_event_open(goName, &go) != DI_OK ||
        di_event_set(ready) != DI_OK)
        return 2;
    /* The limit keeps the partner from staying forever if the parent dies before it sets go. */
    if (di_event_wait(go, 10000) != DI_OK)
        return 3;
    ExitProcess(0); /* without a release: the mutex is abandoned */
    return 0;
}

/* The second process of the watch case: writes a value into the key. */
static int Writer(const char* path) {
    /* The path is relative to HKEY_CURRENT_USER. The key is opened and not created, so it must
       exist already; the value is a DWORD named FromWriter. The result is the exit code: 0 when it
       was written, 2 otherwise. */
    di_regkey user = 0, key = 0;
    /* The chain stops at the first step that fails, so no value is written through a key that did
       not open. */
    int failed = di_regkey_root(DI_HKEY_CURRENT_USER, &user) != DI_OK ||
                 di_regkey_open(user, path, DI_KEY_WRITE, &key) != DI_OK ||
                 di_regkey_set_dword(key, "FromWriter", 1) != DI_OK;
    di_regkey_close(key);
    di_regkey_close(user);
    return failed ? 2 : 0;
}

/* There is no C runtime to format numbers. The digits come out last first, so they are collected
   and then copied backwards: 120 gives 0, 2, 1 and is written as 120. A 32-bit value has at most
   10 digits, so the caller needs room for 11 characters. */
static void NumberText(char* to, unsigned long value) {
    char digits[16];
    int i = 0;
    /* The test stands at the end so that 0 still produces one digit. */
    do {
        digits[i++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (i > 0)
        *to++ = digits[--i];
    *to = '\0';
}

/* Leaves the caller's pointer on the closing NUL, so calls can follow one another without looking
   for the end each time. It does not check the room; the caller's buffer must be large enough. */
static void Append(char** to, const char* text) {
    while (*text != '\0')
        *(*to)++ = *text++;
    **to = '\0';
}

/* Starts this program again as the partner and steers it with two events: ready says that the
   partner owns the mutex, go tells it to end. Once its process has ended, the mutex must be
   granted here and reported as abandoned. */
static void MutexAbandonedByProcess(void) {
    char self[520], line[1200], suffix[16];
    /* Each name has room for the process id that is added: the longest beginning has 20
       characters, and 10 digits and the NUL make 31 of the 64. */
    char mutexName[64] = "DITest.capi.process.", readyName[64] = "DITest.capi.ready.",
         goName[64] = "DITest.capi.go.";
    char* p;
    di_event ready = 0, go = 0;
    di_mutex m = 0;
    /* A value the library does not report, so a result that was not written cannot pass for 0 or
       1. The exit code 99 below serves the same end. */
    int abandoned = -1;
    unsigned long code = 99;
    DITestStartupInfo startup;
    DITestProcessInformation child;

    current = "mutex_abandoned_by_process";
    /* The id makes the names this run's own, so other builds of the program can run the same case
       at the same time. */
    NumberText(suffix, GetCurrentProcessId());
    {
        char* const names[] = {mutexName, readyName, goName};
        size_t k;
        for (k = 0; k < sizeof names / sizeof names[0]; ++k) {
            p = names[k] + Length(names[k]);
            Append(&p, suffix);
        }
    }
    /* Both events must exist before the partner starts, because it only opens them and gives up if
       one is missing. */
    if (!Check(GetModuleFileNameA(0, self, sizeof self) > 0, "own name") ||
        !Check(di_event_create(readyName, 1, 0, &ready) == DI_OK, "ready event") ||
        !Check(di_event_create(goName, 1, 0, &go) == DI_OK, "go event"))
        return;
    /* Builds the line "path" --partner mutex ready go. The quotes hold a path with blanks
       together, so the partner counts 5 arguments, which is what main asks for. */
    p = line;
    Append(&p, "\"");
    Append(&p, self);
    Append(&p, "\" --partner ");
    Append(&p, mutexName);
    Append(&p, " ");
    Append(&p, readyName);
    Append(&p, " ");
    Append(&p, goName);
    {
        /* Clears the whole record byte by byte, so that every member not set below is zero when
           the system reads it. */
        unsigned char* byte = (unsigned char*)&startup;
        size_t k;
        for (k = 0; k < sizeof startup; ++k)
            byte[k] = 0;
    }
    startup.cb = sizeof startup;
    /* No handle is inherited; the partner reaches the three objects by their names alone. The line
       is passed in an array the system may write to, not as a literal. */
    if (Check(CreateProcessA(self, line, 0, 0, 0, 0, 0, 0, &startup, &child) != 0, "start")) {
        /* Waiting for ready first is what makes the next check sure: before it, the partner might
           not own the mutex yet. */
        if (Check(di_event_wait(ready, 10000) == DI_OK, "partner owns the mutex") &&
            Check(di_mutex_open(mutexName, &m) == DI_OK, "open")) {
            /* A limit of 0 only asks. The time-out proves that the mutex is held in another
               process, and not free. */
            CheckFailure(di_mutex_lock(m, 0, &abandoned), DI_E_TIMEOUT, "held by the partner");
            di_event_set(go);
            /* The process must have ended before the lock below, as the mutex counts as abandoned
               only from then on. WaitForSingleObject returns 0 when the process ended within the
               limit. */
            Check(WaitForSingleObject(child.process, 10000) == 0, "partner ended");
            Check(GetExitCodeProcess(child.process, &code) && code == 0, "partner's exit code");
            /* An abandoned mutex is still granted, so the status is DI_OK and only the flag tells
               that its last owner ended without a release. */
            if (Check(di_mutex_lock(m, 10000, &abandoned) == DI_OK, "lock"))
                Check(abandoned == 1, "reported abandoned");
            di_mutex_unlock(m);
            di_mutex_close(m);
        } else {
            /* Even after a failed check the partner is told to go and waited for, so it does not
               run on into the following cases. */
            di_event_set(go);
            WaitForSingleObject(child.process, 10000);
        }
        /* CreateProcessA gave two handles, and both have to be closed, though only the one of the
           process was used. */
        CloseHandle(child.process);
        CloseHandle(child.thread);
    }
    di_event_close(ready);
    di_event_close(go);
}

/* Tests the named objects of one process: a mutex left by an ended thread, the rules for taken
   names, a semaphore's limits and an event that resets itself. The names carry the build's name,
   so that the builds do not meet in one Wine prefix. */
static void Sync(void) {
    di_mutex m = 0, other = 0;
    di_semaphore sem = 0;
    di_event e = 0, opened = 0;
    int abandoned = -1;
    void* thread;

    current = "mutex_abandoned";
    /* A mutex belongs to a thread, so a thread that ends while it owns one is enough to abandon
       it; the other function tests the same with a whole process. */
    thread = CreateThread(0, 0, OwnAndEnd, (void*)"DITest.capi.abandoned." BUILD_NAME, 0, 0);
    /* The thread must have ended first. Until then the mutex is merely held, and the lock would
       not report it as abandoned. */
    if (Check(thread != 0, "thread") && Check(WaitForSingleObject(thread, 10000) == 0, "ended")) {
        if (Check(di_mutex_open("DITest.capi.abandoned." BUILD_NAME, &m) == DI_OK, "open")) {
            if (Check(di_mutex_lock(m, 10000, &abandoned) == DI_OK, "lock"))
                Check(abandoned == 1, "reported abandoned");
            Check(di_mutex_unlock(m) == DI_OK, "unlock");
            /* The abandonment is reported to the first new owner only. After a proper release the
               same mutex must come back with the flag at 0. */
            if (Check(di_mutex_lock(m, 0, &abandoned) == DI_OK, "lock again"))
                Check(abandoned == 0, "no longer abandoned");
            di_mutex_unlock(m);
            /* The thread has just given the mutex back, so a further release must be refused. */
            CheckFailure(di_mutex_unlock(m), DI_E_NOT_OWNER, "unlock not owned");
            di_mutex_close(m);
        }
    }
    if (thread != 0)
        CloseHandle(thread);
    /* Closes the handle that the ended thread left in the static variable; until here it kept the
       mutex alive. */
    di_mutex_close(ownedByEndedThread);

    current = "mutex_names";
    /* With the third argument 1 the name must be new, so the same call a second time is refused.
       With 0 the call opens the mutex that is there, which gives a second handle to be closed. */
    if (Check(di_mutex_create("DITest.capi.named." BUILD_NAME, 0, 1, &m) == DI_OK, "create")) {
        CheckFailure(di_mutex_create("DITest.capi.named." BUILD_NAME, 0, 1, &other),
                     DI_E_ALREADY_EXISTS, "taken name");
        Check(di_mutex_create("DITest.capi.named." BUILD_NAME, 0, 0, &other) == DI_OK,
              "create or open");
        di_mutex_close(other);
        di_mutex_close(m);
    }
    /* No case creates this name. Keep it unused, as the round in NothingLeft counts on its absence
       too. */
    CheckFailure(di_mutex_open("DITest.capi.none", &m), DI_E_NOT_FOUND, "no such mutex");

    current = "semaphore";
    CheckFailure(di_semaphore_create(0, 3, 2, &sem), DI_E_INVALID_ARGUMENT, "initial > maximum");
    /* Starts with 1 unit of at most 2. The lock takes it (0 left), a second lock times out, two
       releases bring the count to 1 and then 2, and the third would pass the maximum and is
       refused. */
    if (Check(di_semaphore_create("DITest.capi.sem." BUILD_NAME, 1, 2, &sem) == DI_OK, "create")) {
        Check(di_semaphore_lock(sem, 0) == DI_OK, "one unit");
        CheckFailure(di_semaphore_lock(sem, 0), DI_E_TIMEOUT, "none left");
        Check(di_semaphore_unlock(sem) == DI_OK, "give back");
        Check(di_semaphore_unlock(sem) == DI_OK, "up to the maximum");
        CheckFailure(di_semaphore_unlock(sem), DI_E_LIMIT, "past the maximum");
        di_semaphore_close(sem);
    }

    current = "event";
    /* The second argument 0 asks for an event that resets itself, the third leaves it unset at the
       start. */
    if (Check(di_event_create("DITest.capi.event." BUILD_NAME, 0, 0, &e) == DI_OK, "create")) {
        CheckFailure(di_event_create("DITest.capi.event." BUILD_NAME, 0, 0, &opened),
                     DI_E_ALREADY_EXISTS, "taken name");
        if (Check(di_event_open("DITest.capi.event." BUILD_NAME, &opened) == DI_OK, "open")) {
            CheckFailure(di_event_wait(e, 0), DI_E_TIMEOUT, "not set");
            /* Set through one handle and waited for through the other, which shows that both lead
               to the same event. */
            Check(di_event_set(opened) == DI_OK, "set through the other handle");
            Check(di_event_wait(e, 10000) == DI_OK, "set");
            /* The wait before it consumed the signal, so one set lets exactly one wait through. */
            CheckFailure(di_event_wait(e, 0), DI_E_TIMEOUT, "auto reset");
            di_event_close(opened);
        }
        di_event_close(e);
    }
    CheckFailure(di_event_open("DITest.capi.none", &e), DI_E_NOT_FOUND, "no such event");
}

/* ---- Child processes ------------------------------------------------------------ */

static const char hexDigits[] = "0123456789abcdef";

/* Appends the hexadecimal bytes of text and a line break to *to, as the
 * echo helper writes an argument. */
static void AppendHexLine(char** to, const char* text) {
    const unsigned char* p = (const unsigned char*)text;
    for (; *p != '\0'; ++p) {
        *(*to)++ = hexDigits[*p >> 4];
        *(*to)++ = hexDigits[*p & 15];
    }
    *(*to)++ = '\n';
    **to = '\0';
}

/* Drops the carriage returns of a C runtime's text mode from the n bytes of
 * text, in place; the new length. */
static size_t WithoutCR(char* text, size_t n) {
    /* The write position never passes the read position, so no second buffer is needed. The four
       bytes a, CR, LF, b become three. NUL bytes are kept, as the end is given by n and not by the
       text. */
    size_t from, to = 0;
    for (from = 0; from < n; ++from)
        if (text[from] != '\r')
            text[to++] = text[from];
    /* Without a carriage return in the text this writes at index n, so the block must have room
       for n + 1 bytes. The blocks of di_child_communicate do, as they end with a NUL after their
       bytes. */
    text[to] = '\0';
    return to;
}

/* Skips the program's own line in the echo helper's output, whose path depends on the machine. For
   a text without a line break the result is its end, an empty string. */
static const char* AfterFirstLine(const char* text) {
    while (*text != '\0' && *text != '\n')
        ++text;
    return *text == '\n' ? text + 1 : text;
}

/* Compares a given number of bytes and does not stop at a NUL, which the round trip's input
   contains. For n = 0 the answer is 1. */
static int SameBytes(const char* a, const char* b, size_t n) {
    size_t i;
    for (i = 0; i < n; ++i)
        if (a[i] != b[i])
            return 0;
    return 1;
}

/* A started child of program and args with its input and output on pipes
 * and its error as errorMode says; 0 after a failure (recorded). */
static di_child StartedChild(const char* program, const char* const* args, size_t count,
                             int errorMode) {
    /* On success the child belongs to the caller, who closes it with di_child_close. A caller that
       gets 0 has nothing to close and goes on to its next case. */
    di_child child = 0;
    if (!Check(di_child_create(program, args, count, &child) == DI_OK, "create"))
        return 0;
    /* The streams are set before the start, since a started child no longer takes settings. The
       chain stops at the first failure, so a child with a wrong stream is not started. */
    if (Check(di_child_set_stream(child, DI_CHILD_INPUT, DI_STREAM_PIPE, 0) == DI_OK, "input") &&
        Check(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_PIPE, 0) == DI_OK, "output") &&
        Check(di_child_set_stream(child, DI_CHILD_ERROR, errorMode, 0) == DI_OK, "error") &&
        Check(di_child_start(child) == DI_OK, "start"))
        return child;
    /* Reached only when a step failed: the handle is closed here because the caller will not see
       it. */
    di_child_close(child);
    return 0;
}

/* The child's output after input, with its carriage returns dropped, in
 * *output (for di_free) and *size; 0 after a failure (recorded). */
static int OutputOf(di_child child, const char* input, size_t inputSize, char** output,
                    size_t* size) {
    /* Needs a child that was started with its output on a pipe. The error stream is not asked for,
       so its two places are null. Only a failed call makes the result 0; a time-out is recorded as
       a failure while the output still goes to the caller, who must free it. */
    int timedOut = -1;
    if (!Check(di_child_communicate(child, input, inputSize, 20000, output, size, 0, 0,
                                    &timedOut) == DI_OK,
               "communicate"))
        return 0;
    Check(timedOut == 0, "the child ended in time");
    *size = WithoutCR(*output, *size);
    return 1;
}

struct EchoCase {
    const char* name;
    /* The count is stored because an empty string is a valid argument, so the end of the list
       cannot be read from the strings. */
    size_t count;
    const char* args[3];
};

static const struct EchoCase echoCases[] = {
    {"echo_plain", 2, {"a", "b"}},
    {"echo_blanks_and_quotes", 3, {"two words", "say \"hi\"", "\t"}},
    {"echo_backslashes", 2, {"C:\\My Files\\", "a\\\\\"b\\"}},
    {"echo_empty_arguments", 3, {"", "x", ""}},
    {"echo_no_arguments", 0, {0}},
};

/* For each row the expected text is built from the arguments themselves, a line of hexadecimal
   digits for each. The child's answer must equal it after the first line, so quoting by the
   library and splitting by the child have to cancel out. */
static void ChildEcho(void) {
    size_t i, k;
    for (i = 0; i < sizeof echoCases / sizeof echoCases[0]; ++i) {
        const struct EchoCase* c = &echoCases[i];
        char expected[256];
        char* p = expected;
        char* output = 0;
        size_t size = 0;
        uint32_t id = 0, code = 99;
        di_child child;
        current = c->name;
        /* The row without arguments appends nothing, so the empty text must be set here for the
           comparison. */
        expected[0] = '\0';
        for (k = 0; k < c->count; ++k)
            AppendHexLine(&p, c->args[k]);
        child = StartedChild("di_argv_echo", c->args, c->count, DI_STREAM_NULL);
        if (child == 0)
            continue;
        /* The id must differ from this program's own, or it would be that of the wrong process. */
        if (Check(di_child_id(child, &id) == DI_OK, "id"))
            Check(id != 0 && id != GetCurrentProcessId(), "the child's own id");
        if (OutputOf(child, 0, 0, &output, &size)) {
            /* Its first line is the program itself. */
            Check(Same(AfterFirstLine(output), expected), "each argument read back whole");
            di_free(output);
        }
        /* Having read the output to its end does not yet give the exit code; the wait makes sure
           that the process itself has ended before it is asked for. */
        Check(di_child_wait(child, 10000) == DI_OK, "ended");
        if (Check(di_child_exit_code(child, &code) == DI_OK, "exit code"))
            Check(code == 0, "exit code 0");
        Check(di_child_close(child) == DI_OK, "close");
    }
}

/* UTF-8 arguments of no single-byte code page reach a child of the UTF-8
 * code page whole: di_utf8_args writes last, as "w <hex>" lines, the
 * arguments the system splits from its UTF-16 command line. */
static const struct EchoCase utf8EchoCases[] = {
    {"echo_utf8_accents", 1, {"\xC3\xA9t\xC3\xA9"}},
    {"echo_utf8_beyond_the_basic_plane", 2, {"\xE4\xB8\xAD \xF0\x9F\x98\x80", "\xCE\xA9"}},
};

/* The output has a known size, so the tail is compared from its end. The length is tested first,
   as a shorter text would put the start of the comparison before the block. */
static int EndsWith(const char* s, size_t n, const char* tail) {
    const size_t k = Length(tail);
    return n >= k && SameBytes(s + n - k, tail, k);
}

/* Like ChildEcho, but the whole output is not compared: only its first line, which names the
   child's code page, and its end, where the arguments stand. */
static void ChildEchoUtf8(void) {
    size_t i, k;
    for (i = 0; i < sizeof utf8EchoCases / sizeof utf8EchoCases[0]; ++i) {
        const struct EchoCase* c = &utf8EchoCases[i];
        char expected[256];
        char* p = expected;
        char* output = 0;
        size_t size = 0;
        di_child child;
        current = c->name;
        expected[0] = '\0';
        for (k = 0; k < c->count; ++k) {
            /* One line for each argument: the two bytes CE A9 are expected as "w cea9". */
            Append(&p, "w ");
            AppendHexLine(&p, c->args[k]);
        }
        child = StartedChild("di_utf8_args", c->args, c->count, DI_STREAM_NULL);
        if (child == 0)
            continue;
        if (OutputOf(child, 0, 0, &output, &size)) {
            Check(StartsWith(output, "acp=65001\n"), "the child's code page is UTF-8");
            Check(EndsWith(output, size, expected), "each argument read back whole");
            di_free(output);
        }
        di_child_close(child);
    }
}

struct RoundTripCase {
    const char* name;
    int errorMode;
    /* The sizes are checked as multiples of the input's size: with the error merged into it, the
       output must hold the input twice, and the error block is empty. */
    size_t outputCopies; /* how often the output holds the input */
    size_t errorCopies;
};

/* The helper's tee writes its input to both streams, so the rows differ in nothing but where the
   error stream goes: to its own pipe, into the output, or to the null device. */
static const struct RoundTripCase roundTripCases[] = {
    {"communicate_both_pipes", DI_STREAM_PIPE, 1, 1},
    {"communicate_error_merged", DI_STREAM_MERGED, 2, 0},
    {"communicate_error_to_null", DI_STREAM_NULL, 1, 0},
};

static void ChildCommunicate(void) {
    /* The NUL in the middle proves that the data goes by its size and is not cut like a C string. */
    static const char input[] = "line one\nNUL \0 inside\n";
    /* Leaves out the NUL that ends the literal and keeps the one inside: n is 22, so the merged
       row expects 44 bytes. */
    const size_t n = sizeof input - 1;
    static const char* const tee[] = {"tee"};
    size_t i, k;
    for (i = 0; i < sizeof roundTripCases / sizeof roundTripCases[0]; ++i) {
        const struct RoundTripCase* c = &roundTripCases[i];
        char *output = 0, *error = 0;
        /* The 99 fits no row, so a size that was not written cannot pass for an empty stream. */
        size_t outputSize = 99, errorSize = 99;
        int timedOut = -1;
        di_child child;
        current = c->name;
        child = StartedChild("di_child_probe", tee, 1, c->errorMode);
        if (child == 0)
            continue;
        if (Check(di_child_communicate(child, input, n, 20000, &output, &outputSize, &error,
                                       &errorSize, &timedOut) == DI_OK,
                  "communicate")) {
            Check(timedOut == 0, "ended in time");
            Check(outputSize == n * c->outputCopies && errorSize == n * c->errorCopies, "sizes");
            /* The size is part of the condition, so a wrong size, which is recorded above, does
               not lead to a comparison beyond the end of the block. */
            for (k = 0; k < c->outputCopies && outputSize == n * c->outputCopies; ++k)
                Check(SameBytes(output + k * n, input, n), "output bytes");
            if (errorSize == n * c->errorCopies && c->errorCopies == 1)
                Check(SameBytes(error, input, n), "error bytes");
            /* Both blocks exist in every row: where the error stream is not on a pipe, the block
               holds just its NUL. Both must be freed by the caller. */
            Check(output[outputSize] == '\0' && error[errorSize] == '\0', "a NUL after each");
            di_free(output);
            di_free(error);
        }
        di_child_close(child);
    }
}

/* Checks what a child is given before its start by letting the helper report it: its environment,
   its directory and its streams on files. Each case creates and closes its own child. */
static void ChildSettings(void) {
    /* The first word selects the helper's task, the others are the variables it reports, each as
       NAME=value or as NAME unset. */
    static const char* const env[] = {"env", "DI_CAPI_SET", "DI_CAPI_GONE"};
    static const char* const envCleared[] = {"env", "DI_CAPI_SET", "TEMP"};
    static const char* const cwd[] = {"cwd"};
    static const char* const one[] = {"x"};
    static const char* const tee[] = {"tee"};
    char temp[300], expected[300], file[300];
    char* output = 0;
    size_t size = 0, k;
    di_child child = 0;

    current = "child_environment";
    if (Check(di_child_create("di_child_probe", env, 3, &child) == DI_OK, "create")) {
        Check(di_child_set_env(child, "DI_CAPI_SET", "yes \xC3\xA9") == DI_OK, "set");
        Check(di_child_set_env(child, "DI_CAPI_GONE", "soon") == DI_OK, "set another");
        /* A null value removes the variable. The name is in lower case on purpose: Windows ignores
           the case of variable names, so it must remove the one set in capitals. */
        Check(di_child_set_env(child, "di_capi_gone", 0) == DI_OK, "remove, without case");
        Check(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_PIPE, 0) == DI_OK, "output");
        if (Check(di_child_start(child) == DI_OK, "start") &&
            OutputOf(child, 0, 0, &output, &size)) {
            /* The helper's C runtime reads its environment in its own code
             * page: the value's last character is checked for being there. */
            Check(StartsWith(output, "DI_CAPI_SET=yes ") &&
                      Same(AfterFirstLine(output), "DI_CAPI_GONE unset\n"),
                  "the child's environment");
            di_free(output);
        }
        di_child_close(child);
    }

    current = "child_environment_cleared";
    /* TEMP is asked for because a Windows environment normally has it. If it is unset in the
       child, the parent's variables were really left out. */
    if (Check(di_child_create("di_child_probe", envCleared, 3, &child) == DI_OK, "create")) {
        Check(di_child_clear_env(child) == DI_OK, "clear");
        Check(di_child_set_env(child, "DI_CAPI_SET", "1") == DI_OK, "set after clearing");
        Check(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_PIPE, 0) == DI_OK, "output");
        if (Check(di_child_start(child) == DI_OK, "start") &&
            OutputOf(child, 0, 0, &output, &size)) {
            Check(Same(output, "DI_CAPI_SET=1\nTEMP unset\n"), "only what was set");
            di_free(output);
        }
        di_child_close(child);
    }

    current = "child_directory";
    if (Check(di_temp_directory(temp, sizeof temp, &size) == DI_OK, "temp") &&
        Check(di_child_create("di_child_probe", cwd, 1, &child) == DI_OK, "create")) {
        /* The working directory without the temporary directory's last
         * backslash. */
        for (k = 0; k + 2 < size; ++k)
            expected[k] = temp[k];
        expected[k] = '\n';
        expected[k + 1] = '\0';
        /* The directory is given with its trailing backslash, while the child reports it without
           one. */
        Check(di_child_set_directory(child, temp) == DI_OK, "directory");
        Check(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_PIPE, 0) == DI_OK, "output");
        if (Check(di_child_start(child) == DI_OK, "start") &&
            OutputOf(child, 0, 0, &output, &size)) {
            Check(Same(output, expected), "the child's working directory");
            di_free(output);
        }
        di_child_close(child);
    }

    /* One child writes a file, the next reads it as its input. */
    current = "child_file_streams";
    /* Uses the directory the case above put into temp. The file is made at once, so that it has to
       be deleted at the end whatever the two children do. */
    if (Check(di_temp_file_name(temp, 1, file, sizeof file, 0) == DI_OK, "file name")) {
        if (Check(di_child_create("di_argv_echo", one, 1, &child) == DI_OK, "create writer")) {
            Check(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_FILE, file) == DI_OK,
                  "output to the file");
            /* The writer gets no input at all, so it cannot wait for the console of the tests. */
            Check(di_child_set_stream(child, DI_CHILD_INPUT, DI_STREAM_NULL, 0) == DI_OK,
                  "input from the null device");
            /* The writer must have ended before the reader starts, or the reader could see an
               unfinished file. */
            if (Check(di_child_start(child) == DI_OK, "start writer"))
                Check(di_child_wait(child, 10000) == DI_OK, "writer ended");
            di_child_close(child);
        }
        if (Check(di_child_create("di_child_probe", tee, 1, &child) == DI_OK, "create reader")) {
            Check(di_child_set_stream(child, DI_CHILD_INPUT, DI_STREAM_FILE, file) == DI_OK,
                  "input from the file");
            Check(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_PIPE, 0) == DI_OK,
                  "output");
            Check(di_child_set_stream(child, DI_CHILD_ERROR, DI_STREAM_NULL, 0) == DI_OK, "error");
            if (Check(di_child_start(child) == DI_OK, "start reader") &&
                OutputOf(child, 0, 0, &output, &size)) {
                /* The writer's first line is its own path. After it comes its argument x as the
                   hexadecimal number 78, which shows that the text passed through the file and
                   through the second child. */
                Check(Same(AfterFirstLine(output), "78\n"), "the file's lines");
                di_free(output);
            }
            di_child_close(child);
        }
        /* Stands after both children are closed, since Windows can refuse to delete a file that a
           process still holds open. */
        DeleteFileA(file);
    }
}

/* Follows a child to its end in three ways: by itself, killed, and ended because the time for its
   output ran out. */
static void ChildLifetime(void) {
    static const char* const sleeper[] = {"sleep"};
    static const char* const exit259[] = {"exit", "259"};
    di_child child = 0;
    uint32_t code = 0;
    char *output = 0, *error = 0;
    size_t outputSize = 0;
    int timedOut = -1;

    /* 259 is the code the system itself reports for a process that still runs. A child that really
       exits with it must count as ended, so the library cannot go by that number alone. */
    current = "child_exit_code_259";
    if (Check(di_child_create("di_child_probe", exit259, 2, &child) == DI_OK, "create")) {
        if (Check(di_child_start(child) == DI_OK, "start") &&
            Check(di_child_wait(child, 10000) == DI_OK, "ended") &&
            Check(di_child_exit_code(child, &code) == DI_OK, "exit code"))
            Check(code == 259, "259, not taken for still running");
        di_child_close(child);
    }

    current = "child_kill";
    if (Check(di_child_create("di_child_probe", sleeper, 1, &child) == DI_OK, "create")) {
        if (Check(di_child_start(child) == DI_OK, "start")) {
            /* The limit 0 only asks for the state. Both this call and the one for the exit code
               must say that the child still runs, each with its own status. */
            CheckFailure(di_child_wait(child, 0), DI_E_TIMEOUT, "still running");
            CheckFailure(di_child_exit_code(child, &code), DI_E_STILL_RUNNING, "no exit code yet");
            Check(di_child_kill(child) == DI_OK, "kill");
            /* Ending a process from outside takes a moment, so the test waits before it reads the
               exit code. */
            Check(di_child_wait(child, 10000) == DI_OK, "ended");
            if (Check(di_child_exit_code(child, &code) == DI_OK, "exit code"))
                Check(code == 1, "a killed child's exit code");
        }
        di_child_close(child);
    }

    /* The sleeper never ends its output: time runs out, the child is ended
     * and the blocks hold what came (nothing). */
    current = "child_communicate_timeout";
    child = StartedChild("di_child_probe", sleeper, 1, DI_STREAM_PIPE);
    if (child != 0) {
        /* A time-out is not a failure of the call: the status is DI_OK and timedOut tells it. The
           size of the error block is not asked for, which is allowed. */
        if (Check(di_child_communicate(child, "x", 1, 300, &output, &outputSize, &error, 0,
                                       &timedOut) == DI_OK,
                  "communicate")) {
            Check(timedOut == 1, "timed out");
            /* Empty output still comes as a block with a NUL, so both pointers can be read and
               must be freed. */
            Check(outputSize == 0 && output[0] == '\0' && error[0] == '\0', "empty blocks");
            di_free(output);
            di_free(error);
        }
        /* No kill was called here, so the wait can succeed only if the time-out ended the child. */
        Check(di_child_wait(child, 10000) == DI_OK, "ended by the timeout");
        di_child_close(child);
    }
}

/* Windows takes a command line of at most 32767 characters, so 40000 are too many for one. Being
   static, the array starts as zeros, and the loop that fills it leaves the last one as the closing
   NUL. */
static char longArgument[40000];

/* Goes through the refusals in the order of a child's life: a start that cannot work, calls before
   and after the start, wrong settings, wrong creation and wrong handles. Each failure must have
   its own status, so that a caller can tell the causes apart. */
static void ChildFailures(void) {
    static const char* const one[] = {"x"};
    static const char* const nullArg[] = {"x", 0};
    static const char* const badText[] = {"\xC3\x28"};
    const char* longArgs[1];
    di_child child = 0, closed = 0;
    di_event event = 0;
    uint32_t value = 0;
    int timedOut = 0;
    size_t k;

    current = "child_start_refused";
    /* Creating succeeds although there is no such program, because it is looked for only at the
       start. */
    if (Check(di_child_create("di-no-such-program", 0, 0, &child) == DI_OK, "create")) {
        CheckFailure(di_child_start(child), DI_E_NOT_FOUND, "missing program");
        Check(di_last_system_code() == 2, "ERROR_FILE_NOT_FOUND");
        di_child_close(child);
    }
    if (Check(di_child_create("di_argv_echo", one, 1, &child) == DI_OK, "create")) {
        /* The setting is accepted as it stands, and the missing directory is reported by the
           start. Its status differs from that of a missing program. */
        Check(di_child_set_directory(child, "C:\\di\\no\\such\\directory") == DI_OK, "directory");
        CheckFailure(di_child_start(child), DI_E_BAD_DIRECTORY, "missing directory");
        di_child_close(child);
    }
    for (k = 0; k + 1 < sizeof longArgument; ++k)
        longArgument[k] = 'a';
    longArgs[0] = longArgument;
    if (Check(di_child_create("di_argv_echo", longArgs, 1, &child) == DI_OK, "create")) {
        /* The single argument is valid, and so is the creation. The limit concerns the finished
           command line, so it shows when the child is started. */
        CheckFailure(di_child_start(child), DI_E_INVALID_COMMAND_LINE, "line too long");
        di_child_close(child);
    }

    current = "child_not_started";
    if (Check(di_child_create("di_argv_echo", one, 1, &child) == DI_OK, "create")) {
        CheckFailure(di_child_id(child, &value), DI_E_NOT_STARTED, "id");
        CheckFailure(di_child_wait(child, 0), DI_E_NOT_STARTED, "wait");
        CheckFailure(di_child_exit_code(child, &value), DI_E_NOT_STARTED, "exit code");
        CheckFailure(di_child_kill(child), DI_E_NOT_STARTED, "kill");
        /* The arguments are in order here: no input of size 0 and a place for timedOut. What is
           left to refuse is that the child was not started. */
        CheckFailure(di_child_communicate(child, 0, 0, 0, 0, 0, 0, 0, &timedOut), DI_E_NOT_STARTED,
                     "communicate");
        di_child_close(child);
    }

    current = "child_already_started";
    if (Check(di_child_create("di_argv_echo", one, 1, &child) == DI_OK, "create")) {
        Check(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_NULL, 0) == DI_OK, "output");
        if (Check(di_child_start(child) == DI_OK, "start")) {
            /* The refused second start must leave the first child as it is; the wait below still
               finds it and sees it end. */
            CheckFailure(di_child_start(child), DI_E_ALREADY_STARTED, "second start");
            CheckFailure(di_child_set_directory(child, "C:\\"), DI_E_ALREADY_STARTED,
                         "directory after the start");
            CheckFailure(di_child_set_env(child, "A", "B"), DI_E_ALREADY_STARTED,
                         "environment after the start");
            Check(di_child_wait(child, 10000) == DI_OK, "ended");
        }
        di_child_close(child);
    }

    current = "child_bad_settings";
    if (Check(di_child_create("di_argv_echo", 0, 0, &child) == DI_OK, "create")) {
        /* Merging means to send the error stream where the output goes, so it has no meaning for
           the output itself. */
        CheckFailure(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_MERGED, 0),
                     DI_E_INVALID_ARGUMENT, "output merged");
        CheckFailure(di_child_set_stream(child, 7, DI_STREAM_PIPE, 0), DI_E_INVALID_ARGUMENT,
                     "no such stream");
        CheckFailure(di_child_set_stream(child, DI_CHILD_INPUT, 9, 0), DI_E_INVALID_ARGUMENT,
                     "no such mode");
        CheckFailure(di_child_set_stream(child, DI_CHILD_INPUT, DI_STREAM_FILE, 0),
                     DI_E_INVALID_ARGUMENT, "file without a path");
        CheckFailure(di_child_set_env(child, "", "x"), DI_E_INVALID_ARGUMENT, "empty name");
        /* An equals sign separates name and value in the environment, so a name with one could not
           be told from its value. */
        CheckFailure(di_child_set_env(child, "A=B", "x"), DI_E_INVALID_ARGUMENT, "'=' in a name");
        CheckFailure(di_child_set_env(child, 0, "x"), DI_E_INVALID_ARGUMENT, "null name");
        CheckFailure(di_child_id(child, 0), DI_E_INVALID_ARGUMENT, "null id");
        /* This child was not started either, but the answer is the wrong argument: the arguments
           are checked before the state. */
        CheckFailure(di_child_communicate(child, 0, 4, 0, 0, 0, 0, 0, &timedOut),
                     DI_E_INVALID_ARGUMENT, "null input of 4 bytes");
        CheckFailure(di_child_communicate(child, 0, 0, 0, 0, 0, 0, 0, 0), DI_E_INVALID_ARGUMENT,
                     "null timed_out");
        di_child_close(child);
    }

    current = "child_bad_creation";
    CheckFailure(di_child_create(0, 0, 0, &child), DI_E_INVALID_ARGUMENT, "null program");
    /* Null stands for an empty list only with the count 0; with the count 1 it promises an
       argument that is not there. */
    CheckFailure(di_child_create("p", 0, 1, &child), DI_E_INVALID_ARGUMENT, "null args");
    CheckFailure(di_child_create("p", nullArg, 2, &child), DI_E_INVALID_ARGUMENT, "null arg");
    CheckFailure(di_child_create("p", one, 1, 0), DI_E_INVALID_ARGUMENT, "null child");
    /* The byte C3 begins a character of two bytes, and 28 cannot continue it. That is an error in
       UTF-8 only; in a single-byte code page the two bytes are two characters, so the check is
       skipped there. */
    if (GetACP() == 65001) {
        CheckFailure(di_child_create("\xC3\x28", 0, 0, &child), DI_E_INVALID_TEXT, "program");
        CheckFailure(di_child_create("p", badText, 1, &child), DI_E_INVALID_TEXT, "argument");
    }

    current = "child_handles";
    if (Check(di_child_create("p", 0, 0, &closed) == DI_OK, "create")) {
        Check(di_child_close(closed) == DI_OK, "close");
        /* A closed handle must be recognised and refused, not used again. The variable keeps its
           old value for this purpose. */
        CheckFailure(di_child_close(closed), DI_E_INVALID_HANDLE, "closed twice");
        CheckFailure(di_child_start(closed), DI_E_INVALID_HANDLE, "start after close");
    }
    if (Check(di_event_create(0, 1, 0, &event) == DI_OK, "event")) {
        /* The cast gets past the compiler, so the library has to know by itself what kind of
           object a handle stands for. */
        CheckFailure(di_child_start((di_child)event), DI_E_WRONG_HANDLE_KIND, "event as child");
        CheckFailure(di_child_close((di_child)event), DI_E_WRONG_HANDLE_KIND, "closed as child");
        /* Succeeds only if the two refused calls left the event alone: a wrong close must not
           release another kind of object. */
        Check(di_event_close(event) == DI_OK, "the event stays open");
    }
}

/* ---- Registry watches ------------------------------------------------------------ */

#define WATCH_KEY TEST_KEY "\\Watch"

/* Arguments of di_regkey_watch_open: the key, the path below it, the kinds of change, whether the
   subkeys count, the registry view and the result. One watch is followed through a change, the
   deletion of its key and its reopening; others test the tree, a second process and wrong input. */
static void RegistryWatch(void) {
    di_regkey user = 0, key = 0, sub = 0;
    di_regkey_watch watch = 0, tree = 0, flat = 0;
    int outcome = 0, deleted = -1;

    current = "watch_change";
    if (!Check(di_regkey_root(DI_HKEY_CURRENT_USER, &user) == DI_OK, "root"))
        return;
    di_regkey_delete_tree(user, TEST_KEY, 0);
    /* The subkey is made before the watch is opened, so that its creation does not belong to the
       changes the watch could report. */
    if (!Check(di_regkey_create(user, WATCH_KEY, DI_KEY_ALL_ACCESS, &key) == DI_OK, "key") ||
        !Check(di_regkey_create(key, "Sub", DI_KEY_ALL_ACCESS, &sub) == DI_OK, "subkey") ||
        !Check(di_regkey_watch_open(user, WATCH_KEY, DI_REG_CHANGE_VALUES, 0, 0, &watch) == DI_OK,
               "watch")) {
        di_regkey_close(sub);
        di_regkey_close(key);
        di_regkey_close(user);
        return;
    }
    /* Proves that the opening itself does not count as a change. Without it, the wait after the
       write could succeed for the wrong reason. */
    CheckFailure(di_regkey_watch_wait(watch, 0, &outcome), DI_E_TIMEOUT, "nothing changed yet");
    Check(di_regkey_set_dword(key, "Level", 1) == DI_OK, "write");
    if (Check(di_regkey_watch_wait(watch, 10000, &outcome) == DI_OK, "woken"))
        Check(outcome == DI_WATCH_CHANGED, "changed");
    /* The wait that reported the change has used it up and armed the watch again. One write gives
       one report, and the second write below must wake it once more. */
    CheckFailure(di_regkey_watch_wait(watch, 0, &outcome), DI_E_TIMEOUT, "armed again, no news");
    Check(di_regkey_set_dword(key, "Level", 2) == DI_OK, "second write");
    if (Check(di_regkey_watch_wait(watch, 10000, &outcome) == DI_OK, "woken again"))
        Check(outcome == DI_WATCH_CHANGED, "changed again");

    /* A value of the subkey is a change of the tree, not of the key. */
    current = "watch_tree";
    /* The empty path watches the key that is passed, not one below it. The two watches differ only
       in the fourth argument, so the difference in the result comes from it. */
    if (Check(di_regkey_watch_open(key, "", DI_REG_CHANGE_VALUES, 1, 0, &tree) == DI_OK,
              "tree watch") &&
        Check(di_regkey_watch_open(key, "", DI_REG_CHANGE_VALUES, 0, 0, &flat) == DI_OK,
              "key-only watch")) {
        Check(di_regkey_set_dword(sub, "Inner", 1) == DI_OK, "write below");
        if (Check(di_regkey_watch_wait(tree, 10000, &outcome) == DI_OK, "tree woken"))
            Check(outcome == DI_WATCH_CHANGED, "tree changed");
        /* Checked after the tree watch was woken: the change has happened by then, so a limit of 0
           is enough to see that this watch did not notice it. */
        CheckFailure(di_regkey_watch_wait(flat, 0, &outcome), DI_E_TIMEOUT, "key unchanged");
    }
    di_regkey_watch_close(tree);
    di_regkey_watch_close(flat);
    /* Both keys are closed before the deletion; the first watch, opened through the root, stays
       open to see it. */
    di_regkey_close(sub);
    di_regkey_close(key);

    current = "watch_deleted";
    Check(di_regkey_delete_tree(user, WATCH_KEY, 0) == DI_OK, "delete the key");
    if (Check(di_regkey_watch_wait(watch, 10000, &outcome) == DI_OK, "woken by the deletion"))
        Check(outcome == DI_WATCH_DELETED, "deleted");
    /* Reset, because the deletion was reported just before, and the old value would let the next
       check pass without a new answer. */
    outcome = 0;
    /* A change is reported once, a deletion at every wait: the key stays gone, so the limit 0 must
       already succeed. */
    if (Check(di_regkey_watch_wait(watch, 0, &outcome) == DI_OK, "at once"))
        Check(outcome == DI_WATCH_DELETED, "deleted every time");
    if (Check(di_regkey_watch_deleted(watch, &deleted) == DI_OK, "flag"))
        Check(deleted == 1, "flag set");
    /* Reopening without a key is no error. The call succeeds and the outcome says that there is
       still nothing to watch. */
    if (Check(di_regkey_watch_reopen(watch, &outcome) == DI_OK, "reopen without the key"))
        Check(outcome == DI_WATCH_DELETED, "still deleted");

    current = "watch_reopened";
    /* A new key with the same path is not watched by itself; the watch keeps its state until it is
       reopened, which also clears the deleted flag. */
    if (Check(di_regkey_create(user, WATCH_KEY, DI_KEY_ALL_ACCESS, &key) == DI_OK, "made again")) {
        if (Check(di_regkey_watch_reopen(watch, &outcome) == DI_OK, "reopen"))
            Check(outcome == DI_WATCH_CHANGED, "watching the new key");
        if (Check(di_regkey_watch_deleted(watch, &deleted) == DI_OK, "flag"))
            Check(deleted == 0, "flag cleared");
        Check(di_regkey_set_string(key, "Name", "x", 0) == DI_OK, "write");
        if (Check(di_regkey_watch_wait(watch, 10000, &outcome) == DI_OK, "woken"))
            Check(outcome == DI_WATCH_CHANGED, "changed");
        di_regkey_close(key);
    }
    Check(di_regkey_watch_close(watch) == DI_OK, "close");

    /* A second process (this program again, started as a di_child) writes
     * the value; the watch sees it. */
    current = "watch_second_process";
    /* Opened before the writer is started, so its change cannot come too early to be seen. */
    if (Check(di_regkey_watch_open(user, WATCH_KEY, DI_REG_CHANGE_VALUES, 0, 0, &watch) == DI_OK,
              "watch")) {
        char self[520];
        const char* writerArgs[2];
        di_child writer = 0;
        uint32_t code = 99;
        writerArgs[0] = "--writer";
        /* A path below HKEY_CURRENT_USER, which is the root Writer opens. With the program's name
           these are the 3 arguments main looks for. */
        writerArgs[1] = WATCH_KEY;
        if (Check(GetModuleFileNameA(0, self, sizeof self) > 0, "own name") &&
            Check(di_child_create(self, writerArgs, 2, &writer) == DI_OK, "writer")) {
            if (Check(di_child_start(writer) == DI_OK, "start the writer")) {
                if (Check(di_regkey_watch_wait(watch, 10000, &outcome) == DI_OK, "woken"))
                    Check(outcome == DI_WATCH_CHANGED, "changed by the other process");
                /* The exit code tells whether the writer did its work, so a watch that was not
                   woken can be told from a value that was not written. */
                if (Check(di_child_wait(writer, 10000) == DI_OK, "writer ended") &&
                    Check(di_child_exit_code(writer, &code) == DI_OK, "exit code"))
                    Check(code == 0, "the writer wrote");
            }
            di_child_close(writer);
        }
        di_regkey_watch_close(watch);
    }

    /* Every call here except the last open must fail, so watch holds nothing to close until then. */
    current = "watch_bad_input";
    CheckFailure(di_regkey_watch_open(user, TEST_KEY "\\None", DI_REG_CHANGE_ALL, 0, 0, &watch),
                 DI_E_NOT_FOUND, "missing key");
    CheckFailure(di_regkey_watch_open(user, WATCH_KEY, 0, 0, 0, &watch), DI_E_INVALID_ARGUMENT,
                 "no change");
    CheckFailure(di_regkey_watch_open(user, WATCH_KEY, 0x10, 0, 0, &watch), DI_E_INVALID_ARGUMENT,
                 "unknown change");
    CheckFailure(di_regkey_watch_open(user, WATCH_KEY, DI_REG_CHANGE_ALL, 0, DI_KEY_READ, &watch),
                 DI_E_INVALID_ARGUMENT, "an access mask as view");
    CheckFailure(di_regkey_watch_open(user, 0, DI_REG_CHANGE_ALL, 0, 0, &watch),
                 DI_E_INVALID_ARGUMENT, "null subkey");
    CheckFailure(di_regkey_watch_open(user, WATCH_KEY, DI_REG_CHANGE_ALL, 0, 0, 0),
                 DI_E_INVALID_ARGUMENT, "null watch");
    CheckFailure(di_regkey_watch_open(0, WATCH_KEY, DI_REG_CHANGE_ALL, 0, 0, &watch),
                 DI_E_INVALID_HANDLE, "null key");
    if (Check(di_regkey_watch_open(user, WATCH_KEY, DI_REG_CHANGE_ALL, 0, 0, &watch) == DI_OK,
              "watch")) {
        CheckFailure(di_regkey_watch_wait(watch, 0, 0), DI_E_INVALID_ARGUMENT, "null outcome");
        /* A watch is refused as a key and stays open, which the successful close in the next line
           shows. */
        CheckFailure(di_regkey_close((di_regkey)watch), DI_E_WRONG_HANDLE_KIND, "watch as key");
        Check(di_regkey_watch_close(watch) == DI_OK, "close");
        CheckFailure(di_regkey_watch_wait(watch, 0, &outcome), DI_E_INVALID_HANDLE,
                     "wait after close");
    }
    /* The root key is refused as a watch and must stay usable, since the clean-up below still
       needs it. */
    CheckFailure(di_regkey_watch_close((di_regkey_watch)user), DI_E_WRONG_HANDLE_KIND,
                 "key as watch");
    di_regkey_delete_tree(user, TEST_KEY, 0);
    di_regkey_close(user);
}

/* ---- Waits on several objects ---------------------------------------------------- */

static di_mutex waitAbandoned;

/* The mutex has no name, so the static variable is the only way for the main thread to reach it
   after this thread has ended. */
static unsigned long DI_TEST_WINAPI OwnForWaitAndEnd(void* unused) {
    (void)unused;
    di_mutex_create(0, 1, 0, &waitAbandoned);
    return 0;
}

/* Tests waits on a mix of kinds through one array of handles. Whether a wait took an object is
   proved afterwards by trying it: a mutex that was taken can be released, one that was not refuses
   the release. */
static void WaitMixed(void) {
    static const char* const exit0[] = {"exit", "0"};
    di_event event = 0, manual = 0;
    di_mutex m = 0;
    di_semaphore sem = 0;
    di_child child = 0;
    void* objects[3];
    size_t index = 99;
    int abandoned = -1;
    void* thread;

    current = "wait_any_event_and_mutex";
    if (!Check(di_event_create(0, 0, 0, &event) == DI_OK, "event") ||
        !Check(di_mutex_create(0, 0, 0, &m) == DI_OK, "mutex"))
        return;
    objects[0] = event;
    objects[1] = m;
    /* The event is unset and the mutex is free, so only index 1 can end the wait. Waiting for a
       mutex means to own it, and the release below depends on that. */
    if (Check(di_wait_any(objects, 2, 10000, &index, &abandoned) == DI_OK, "the free mutex"))
        Check(index == 1 && abandoned == 0, "index 1, not abandoned");
    Check(di_mutex_unlock(m) == DI_OK, "the wait's mutex is owned");
    Check(di_event_set(event) == DI_OK, "set");
    /* Now both objects are ready and the lower index is reported. Only that one is affected: the
       event resets itself, while the mutex stays free, as the refused release shows. */
    if (Check(di_wait_any(objects, 2, 10000, &index, &abandoned) == DI_OK, "both signalled"))
        Check(index == 0, "the first in order wins");
    Check(di_mutex_unlock(m) != DI_OK, "the mutex was not taken");
    index = 99;
    objects[1] = event;
    /* With the count 1 only the first entry, the event, is waited for. Its one signal went to the
       wait before, so it must be unset again. */
    CheckFailure(di_wait_any(objects, 1, 0, &index, &abandoned), DI_E_TIMEOUT,
                 "auto reset by the wait");
    /* After a time-out there is no index to report, and the caller's variable must keep what it
       held. */
    Check(index == 99, "index left as it was");

    current = "wait_any_abandoned";
    thread = CreateThread(0, 0, OwnForWaitAndEnd, 0, 0, 0);
    if (Check(thread != 0, "thread") && Check(WaitForSingleObject(thread, 10000) == 0, "ended")) {
        objects[0] = event;
        objects[1] = waitAbandoned;
        /* The event is still unset, so the mutex at index 1 ends the wait. It is granted in spite
           of its ended owner, and the flag reports that. */
        if (Check(di_wait_any(objects, 2, 10000, &index, &abandoned) == DI_OK, "taken"))
            Check(index == 1 && abandoned == 1, "told abandoned");
        Check(di_mutex_unlock(waitAbandoned) == DI_OK, "owned now");
        /* The mutex was released properly in between, so the second wait gets it with the flag at
           0. */
        if (Check(di_wait_any(objects, 2, 10000, &index, &abandoned) == DI_OK, "again"))
            Check(index == 1 && abandoned == 0, "no longer abandoned");
        di_mutex_unlock(waitAbandoned);
    }
    if (thread != 0)
        CloseHandle(thread);
    di_mutex_close(waitAbandoned);

    current = "wait_all";
    /* The first event keeps its signal until it is reset and starts set; the semaphore has its one
       unit. With the free mutex all three are ready at the start. */
    if (Check(di_event_create(0, 1, 1, &manual) == DI_OK, "manual event") &&
        Check(di_semaphore_create(0, 1, 1, &sem) == DI_OK, "semaphore")) {
        objects[0] = manual;
        objects[1] = m;
        objects[2] = sem;
        if (Check(di_wait_all(objects, 3, 10000, &abandoned) == DI_OK, "all three"))
            Check(abandoned == 0, "none abandoned");
        Check(di_mutex_unlock(m) == DI_OK, "the mutex was taken");
        /* A wait for all takes from each object what a single wait would: the mutex is owned and
           the semaphore's only unit is gone. */
        CheckFailure(di_semaphore_lock(sem, 0), DI_E_TIMEOUT, "the unit was taken");
        Check(di_semaphore_unlock(sem) == DI_OK, "unit given back");
        /* The event needs this call because it does not reset itself. It then holds back the next
           wait while the mutex and the unit are free. */
        Check(di_event_reset(manual) == DI_OK, "reset");
        abandoned = -1;
        CheckFailure(di_wait_all(objects, 3, 0, &abandoned), DI_E_TIMEOUT, "one not signalled");
        Check(abandoned == -1, "abandoned left as it was");
        /* A wait for all takes everything or nothing. The event was missing, so neither the mutex
           nor the unit may have been taken, although both were free. */
        Check(di_mutex_unlock(m) != DI_OK, "the failed wait took no mutex");
        Check(di_semaphore_lock(sem, 0) == DI_OK, "nor the unit");
    }

    current = "wait_any_child";
    if (Check(di_child_create("di_child_probe", exit0, 2, &child) == DI_OK, "create")) {
        objects[0] = event;
        objects[1] = child;
        /* A child without a process cannot be waited for, which is an error and not a time-out.
           The last argument may be null when abandonment is of no interest. */
        CheckFailure(di_wait_any(objects, 2, 0, &index, 0), DI_E_NOT_STARTED, "not started");
        /* A child counts as signalled when it has ended. The event stays unset, so the answer must
           be index 1. */
        if (Check(di_child_start(child) == DI_OK, "start") &&
            Check(di_wait_any(objects, 2, 10000, &index, 0) == DI_OK, "ended"))
            Check(index == 1, "the child");
        di_child_close(child);
    }
    di_semaphore_close(sem);
    di_event_close(manual);
    di_mutex_close(m);
    di_event_close(event);
}

/* Checks that a registry watch can stand among other objects in a wait, and that such a wait uses
   up a change just as di_regkey_watch_wait does. The event is never set and only makes sure that
   the right index is reported. */
static void WaitWatch(void) {
    di_regkey user = 0, key = 0;
    di_regkey_watch watch = 0;
    di_event event = 0;
    void* objects[2];
    size_t index = 99;
    int outcome = 0, deleted = -1;

    current = "wait_any_watch";
    if (!Check(di_regkey_root(DI_HKEY_CURRENT_USER, &user) == DI_OK, "root"))
        return;
    if (Check(di_regkey_create(user, WATCH_KEY, DI_KEY_ALL_ACCESS, &key) == DI_OK, "key") &&
        Check(di_regkey_watch_open(user, WATCH_KEY, DI_REG_CHANGE_VALUES, 0, 0, &watch) == DI_OK,
              "watch") &&
        Check(di_event_create(0, 1, 0, &event) == DI_OK, "event")) {
        objects[0] = event;
        objects[1] = watch;
        CheckFailure(di_wait_any(objects, 2, 0, &index, 0), DI_E_TIMEOUT, "nothing yet");
        Check(di_regkey_set_dword(key, "Level", 3) == DI_OK, "write");
        if (Check(di_wait_any(objects, 2, 10000, &index, 0) == DI_OK, "woken"))
            Check(index == 1, "by the watch");
        /* The wait took the change and armed the watch again. */
        CheckFailure(di_regkey_watch_wait(watch, 0, &outcome), DI_E_TIMEOUT, "change taken");
        di_regkey_close(key);
        /* Set to 0 so that the common clean-up at the end does not close the same handle a second
           time. */
        key = 0;
        Check(di_regkey_delete_tree(user, WATCH_KEY, 0) == DI_OK, "delete");
        if (Check(di_wait_any(objects, 2, 10000, &index, 0) == DI_OK, "woken by the deletion"))
            Check(index == 1, "by the watch");
        /* di_wait_any tells which object ended the wait and not why. A deletion is therefore read
           from the flag afterwards. */
        if (Check(di_regkey_watch_deleted(watch, &deleted) == DI_OK, "flag"))
            Check(deleted == 1, "found deleted");
    }
    di_event_close(event);
    di_regkey_watch_close(watch);
    di_regkey_close(key);
    di_regkey_delete_tree(user, TEST_KEY, 0);
    di_regkey_close(user);
}

/* ---- Nothing left behind ------------------------------------------------------ */

/* The slot the system gives the next handle: a freed one is reused, so the
 * same slot before and after a round shows that no handle was left. */
static void* NextHandleSlot(void) {
    /* The event is closed again before its handle is returned, so the result may only be compared,
       not used. */
    void* handle = CreateEventA(0, 1, 0, 0);
    CloseHandle(handle);
    return handle;
}

/* What a round of cases must leave as it found. */
static void CheckNothingLeft(size_t handles, void* slot) {
    /* Looks at three things that can be left over: handles of the library's table, blocks that
       di_free should have returned, and handles of the system. The caller takes the first and last
       measure before its rounds. */
    Check(di_open_handles() == handles, "no handle of the table left");
    /* Compared with 0 and not with an earlier count, so a block that any case before this one
       forgot to free fails the check too. */
    Check(di_open_blocks() == 0, "no block left");
    Check(NextHandleSlot() == slot, "no system handle left (its slot is reused)");
}

/* Repeats good and refused calls for many kinds of objects. Their results are ignored, as other
   cases check them; what counts here is that nothing is left after 300 rounds, even where a call
   failed half way. */
static void NothingLeft(void) {
    void* before;
    int round;
    /* Measured before the first round, so the check concerns what the rounds leave, not what was
       open before. */
    size_t handles = di_open_handles();
    current = "nothing_left_behind";
    before = NextHandleSlot();
    for (round = 0; round < 300; ++round) {
        di_regkey user = 0, key = 0;
        di_mutex m = 0;
        di_event e = 0;
        di_url url = 0;
        di_version v = 0;
        di_regkey_watch watch = 0;
        di_child child = 0;
        void* objects[1];
        char** argv = 0;
        size_t argc = 0;
        char* result = 0;
        char text[4];
        di_regkey_root(DI_HKEY_CURRENT_USER, &user);
        di_regkey_create(user, TEST_KEY, DI_KEY_ALL_ACCESS, &key);
        di_regkey_close(key);
        di_regkey_watch_open(user, TEST_KEY, DI_REG_CHANGE_ALL, 1, 0, &watch);
        di_regkey_watch_close(watch);
        /* Opening a watch and a key that do not exist: the refused calls must give back whatever
           they had acquired by then. */
        di_regkey_watch_open(user, TEST_KEY "\\missing", DI_REG_CHANGE_ALL, 0, 0, &watch);
        di_regkey_open(user, TEST_KEY "\\missing", DI_KEY_READ, &key);
        di_regkey_delete_tree(user, TEST_KEY, 0);
        di_regkey_close(user);
        di_mutex_create(0, 1, 0, &m);
        di_mutex_close(m);
        di_mutex_open("DITest.capi.none", &m);
        di_event_create(0, 1, 1, &e);
        objects[0] = e;
        di_wait_any(objects, 1, 0, 0, 0);
        di_event_close(e);
        di_child_create("di_argv_echo", 0, 0, &child);
        objects[0] = child;
        /* The child was not started, so this wait is refused, and the close must still release all
           that the creation took. */
        di_wait_any(objects, 1, 0, 0, 0);
        di_child_close(child);
        di_url_parse("http://h/x", &url);
        /* The URL has 10 characters and the buffer 4, so this takes the path of a buffer that is
           too small. */
        di_url_text(url, text, sizeof text, 0);
        di_url_close(url);
        di_version_open("di.dll", &v);
        di_version_close(v);
        di_version_open("C:\\no\\such.dll", &v);
        di_cmdline_split("a b c", &argv, &argc);
        /* The list of arguments is given back with one call; its strings are not freed one by one. */
        di_free(argv);
        di_subst("${USER}", substNames, substValues, 3, 0, 0, 0, &result);
        di_free(result);
        /* This byte is not valid UTF-8. Nothing is freed afterwards, so a block made before the
           refusal would show in the count of open blocks. */
        di_subst("\xFF", 0, 0, 0, 0, 0, 0, &result);
    }
    CheckNothingLeft(handles, before);
}

/* Started, refused and abandoned children leave no handle behind either. */
static void NothingLeftByChildren(void) {
    /* Fewer rounds than in NothingLeft, because each of them starts real processes. A round has
       one child that ends by itself, one that is ended by its close and one that cannot start. */
    static const char* const tee[] = {"tee"};
    static const char* const sleeper[] = {"sleep"};
    void* before;
    int round;
    size_t handles = di_open_handles();
    current = "nothing_left_by_children";
    before = NextHandleSlot();
    for (round = 0; round < 10; ++round) {
        di_child child = StartedChild("di_child_probe", tee, 1, DI_STREAM_PIPE);
        char *output = 0, *error = 0;
        int timedOut = 0;
        if (child != 0) {
            /* The blocks are the caller's only after a successful call. The sizes are not asked
               for, as the contents do not matter here. */
            if (di_child_communicate(child, "x", 1, 20000, &output, 0, &error, 0, &timedOut) ==
                DI_OK) {
                di_free(output);
                di_free(error);
            }
            di_child_close(child);
        }
        /* Ended with its job when its handle goes. */
        if (di_child_create("di_child_probe", sleeper, 1, &child) == DI_OK) {
            /* Without this setting the sleeper would go on after its handle is closed, since
               nothing here waits for it or kills it. */
            di_child_set_kill_on_close(child, 1);
            di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_PIPE, 0);
            Check(di_child_start(child) == DI_OK, "start a sleeper");
            di_child_close(child);
        }
        if (di_child_create("di-no-such-program", 0, 0, &child) == DI_OK) {
            /* The failure is expected and not checked: the point is that the pipes and handles
               prepared for a start that fails are released. */
            di_child_start(child);
            di_child_close(child);
        }
    }
    CheckNothingLeft(handles, before);
}

int main(void) {
    /* The entry point without a C runtime passes no arguments, so main takes none and lets the
       library split the process's own command line, which the null text asks for. */
    char** argv = 0;
    size_t argc = 0;
    /* Started as the partner of the abandonment case, or as the writer of
     * the watch case. */
    if (di_cmdline_split(0, &argv, &argc) == DI_OK && argc == 5 && Same(argv[1], "--partner"))
        return Partner(argv[2], argv[3], argv[4]);
    /* Uses the arguments split above. Both helper roles return before the cases run, so a child
       started by a case does not run the table again. */
    if (argc == 3 && Same(argv[1], "--writer"))
        return Writer(argv[2]);
    /* Has to happen before the last two cases, which expect no open block at all. */
    di_free(argv);
    CommandLineSplit();
    CommandLineQuote();
    URLParse();
    URLResolveAndSet();
    Substitute();
    SystemAndModules();
    Registry();
    Sync();
    MutexAbandonedByProcess();
    ChildEcho();
    ChildEchoUtf8();
    ChildCommunicate();
    ChildSettings();
    ChildLifetime();
    ChildFailures();
    RegistryWatch();
    WaitMixed();
    WaitWatch();
    WaitLimitsAndBadInput();
    BadInput();
    /* The two leak checks come last, so that their count of open blocks covers all the cases
       before them. */
    NothingLeft();
    NothingLeftByChildren();
    Out(failures == 0 ? "all cases passed\n" : "some cases failed\n");
    /* The number of failures becomes the exit code, so 0 means that every check passed. */
    return failures;
}
