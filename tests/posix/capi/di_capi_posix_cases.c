/* The C interface on POSIX systems, tested from C99: the cases every system
 * shares (tests/common/capi/CApiCases.c) and those whose objects or
 * outcomes are the POSIX system's own: system texts, the temporary and
 * current directories and file names, the OS version, a shared object, the
 * program's embedded version block, the registry stores, named objects
 * across threads and processes, children (the process probe), registry
 * watches and waits on several objects, handles of every kind and what the
 * cases leave behind. Each failed check prints "FAIL <case>: <what>"; the
 * exit code is the number of failures. Started with --partner or --writer,
 * it is the second process of the named-object or watch cases. */
#define _POSIX_C_SOURCE 200809L

#include "capi/CApiCases.h"
#include "di/di.h"

#include <dirent.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#ifndef DI_TEST_PROCESS_PROBE
#error "DI_TEST_PROCESS_PROBE: the path of the process probe"
#endif
#ifndef DI_TEST_TEMP_DIR
#error "DI_TEST_TEMP_DIR: the test's TMPDIR with its closing '/'"
#endif
#ifndef DI_TEST_FIXTURE_LIBRARY
#error "DI_TEST_FIXTURE_LIBRARY: the path of the fixture shared object"
#endif

/* Loops because write may take fewer bytes than it is given. The text goes straight to descriptor
   1, so none of it waits in a stream buffer that _exit would drop. */
void Out(const char* text) {
    size_t n = strlen(text);
    while (n > 0) {
        const ssize_t written = write(1, text, n);
        /* A result of 0 ends the loop as an error does; otherwise a descriptor that takes nothing
           would keep it running for ever. */
        if (written <= 0)
            return;
        text += written;
        n -= (size_t)written;
    }
}

int CodePageIsUtf8(void) {
    return 1; /* the library's texts on POSIX systems are UTF-8 */
}

/* Names of this process's own: "DITest.capi.<what>.<pid>". */
static const char* OwnName(char* to, size_t size, const char* what) {
    /* The process id keeps two runs at the same time apart: "sem" in process 4711 gives
       "DITest.capi.sem.4711". A child would get another id here, so it is handed finished names.
       The buffer is returned so that the call can stand as an argument. */
    snprintf(to, size, "DITest.capi.%s.%ld", what, (long)getpid());
    return to;
}

/* The cases delete this whole tree, at their start as well as their end, so nothing that has to
   last may be kept under it. */
#define TEST_KEY "Software\\DITest\\di_capi_posix_cases"
#define WATCH_KEY TEST_KEY "\\Watch"

/* The count takes in "." and "..", and a directory that cannot be opened counts 0, so results are
   good for comparing with one another and not as numbers of files. */
static size_t Entries(const char* path) {
    size_t n = 0;
    DIR* dir = opendir(path);
    if (dir == 0)
        return 0;
    while (readdir(dir) != 0)
        ++n;
    /* Closed before returning, or the count itself would add to the open descriptors that
       OpenDescriptors measures. */
    closedir(dir);
    return n;
}

/* Linux lists the process's descriptors here. The one used to read the list is counted too, but
   equally in each call, so a difference between two calls is a real one. */
static size_t OpenDescriptors(void) {
    return Entries("/proc/self/fd");
}

/* ---- System texts, directories and temporary files ------------------------ */

struct ErrorTextCase {
    const char* name;
    uint32_t code;
    const char* text; /* null: DI_E_NOT_FOUND */
};

/* Codes with 0x20000000 carry an errno directly: 0x20000000 | 71 is EPROTO on Linux. The others
   are Win32 codes that first have to be led back to an errno. The expected texts are the C
   library's English ones with ".\n" added, which holds because main never calls setlocale. */
static const struct ErrorTextCase errorTextCases[] = {
    {"error_text_file_not_found", 2, "No such file or directory.\n"},
    {"error_text_access_denied_is_eacces", 5, "Permission denied.\n"},
    {"error_text_errno_of_no_win32_code", 0x20000000u | 71u /* EPROTO */, "Protocol error.\n"},
    {"error_text_none_for_the_code", 0x2FFFFFFFu, 0},
    {"error_text_none_for_a_win32_code_of_no_errno", 1359, 0},
};

static void SystemTextsAndFiles(void) {
    char text[512], name[512], cwd[512];
    size_t needed = 0, i, before;
    for (i = 0; i < sizeof errorTextCases / sizeof errorTextCases[0]; ++i) {
        const struct ErrorTextCase* c = &errorTextCases[i];
        /* Failed checks are printed under this name, so it has to be set before a case's first
           check. */
        current = c->name;
        if (c->text == 0) {
            CheckFailure(di_system_error_text(c->code, text, sizeof text, 0), DI_E_NOT_FOUND,
                         "no text");
            /* The record keeps the code that was asked about, so the caller can still tell which
               one has no text. */
            Check(di_last_system_code() == c->code, "the code given back");
        } else if (Check(di_system_error_text(c->code, text, sizeof text, &needed) == DI_OK,
                         "text")) {
            /* The size needed includes the NUL: "Permission denied.\n" has 19 characters, so 20 is
               expected. */
            Check(Same(text, c->text) && needed == Length(c->text) + 1, "the errno's text");
        }
    }

    current = "temp_directory";
    /* A null buffer with a size other than 0 is a wrong argument, not a question for the size. */
    CheckFailure(di_temp_directory(0, 4, &needed), DI_E_INVALID_ARGUMENT, "null buffer, size 4");
    if (Check(di_temp_directory(text, sizeof text, &needed) == DI_OK, "temp"))
        Check(Same(text, DI_TEST_TEMP_DIR) && needed == Length(text) + 1, "$TMPDIR with its '/'");
    current = "current_directory";
    /* The getcwd check stands in the same condition, so cwd is compared only once it has been
       filled. */
    if (Check(di_current_directory(name, sizeof name, 0) == DI_OK, "current") &&
        Check(getcwd(cwd, sizeof cwd) != 0, "getcwd"))
        Check(Same(name, cwd), "getcwd's");

    current = "temp_file_name";
    /* Every call below has to bring the directory back to this count, the failing ones included. */
    before = Entries(DI_TEST_TEMP_DIR);
    /* The 1 keeps the created file and the 0 further down deletes it again. The kept one is
       unlinked here so that the count taken above still holds. */
    if (Check(di_temp_file_name(DI_TEST_TEMP_DIR, 1, name, sizeof name, 0) == DI_OK, "kept")) {
        Check(StartsWith(name, DI_TEST_TEMP_DIR "DI") && strstr(name, ".tmp") != 0,
              "DI....tmp in the directory");
        Check(access(name, F_OK) == 0, "file made");
        unlink(name);
    }
    if (Check(di_temp_file_name(DI_TEST_TEMP_DIR, 0, name, sizeof name, 0) == DI_OK, "not kept"))
        Check(access(name, F_OK) != 0, "file deleted again");
    /* The caller would never learn the name of a file made in this call, so the later count checks
       that none stays behind. */
    CheckFailure(di_temp_file_name(DI_TEST_TEMP_DIR, 1, name, 8, &needed), DI_E_BUFFER_TOO_SMALL,
                 "buffer too small");
    /* The size is still reported, and the buffer holds an empty text instead of the beginning of a
       path. */
    Check(needed > 8 && name[0] == '\0', "needed, empty text");
    Check(Entries(DI_TEST_TEMP_DIR) == before, "no file left behind");
    CheckFailure(di_temp_file_name("/nonexistent/di/dir", 0, name, sizeof name, 0), DI_E_NOT_FOUND,
                 "missing directory");
    /* The status says no more than "not found"; the system code adds that it was the directory
       that is missing. */
    Check(di_last_system_code() == 267, "ERROR_DIRECTORY");
}

/* ---- OS version, shared objects, version blocks ------------------------ */

static void SystemAndModules(void) {
    char text[512];
    size_t needed = 0;
    di_os_version os;
    struct utsname name;
    di_dll dll = 0;
    di_symbol symbol = 0;
    di_version version = 0;
    di_version_fixed fixed;
    uint32_t language = 0, page = 0;

    current = "os_version";
    /* strtoul stops at the first character that is no digit, so a release such as "6.8.0-generic"
       gives the major number 6. */
    if (Check(di_os_version_get(&os) == DI_OK, "version") && Check(uname(&name) == 0, "uname"))
        Check(os.major == (uint32_t)strtoul(name.release, 0, 10) && os.platform == DI_OS_OTHER,
              "the kernel's release, platform other");
    if (Check(di_os_additional_info(text, sizeof text, &needed) == DI_OK, "additional text"))
        Check(needed == Length(text) + 1 && strstr(text, name.sysname) != 0, "the system's name");

    current = "dll";
    if (Check(di_dll_load(DI_TEST_FIXTURE_LIBRARY, &dll) == DI_OK, "load")) {
        if (Check(di_dll_symbol(dll, "DIFixtureAnswer", &symbol) == DI_OK, "symbol")) {
            /* The library gives out a symbol without a signature, so the caller must know it; here
               it has to match the fixture's function. */
            typedef int (*Answer)(void);
            Check(((Answer)symbol)() == 42, "the symbol runs");
        }
        /* Has to run while the library is still loaded, so that the missing name is the one reason
           for the failure. */
        CheckFailure(di_dll_symbol(dll, "NoSuchExport", &symbol), DI_E_NOT_FOUND, "missing export");
        Check(di_dll_close(dll) == DI_OK, "close");
        /* The variable still holds the old value, and the handle table has to recognise it as
           closed. */
        CheckFailure(di_dll_close(dll), DI_E_INVALID_HANDLE, "closed twice");
    }
    CheckFailure(di_dll_load("/nonexistent/libdi_capi_none.so", &dll), DI_E_LOAD_FAILED,
                 "missing library");
    Check(di_last_system_code() == 126, "a missing library as ERROR_MOD_NOT_FOUND");

    /* The program's own block (di_add_version_info). */
    current = "version_embedded";
    if (Check(di_version_open(0, &version) == DI_OK, "open")) {
        if (Check(di_version_fixed_get(version, &fixed) == DI_OK, "fixed"))
            Check(fixed.file[0] == 4 && fixed.file[1] == 5 && fixed.file[2] == 6 &&
                      fixed.file[3] == 7,
                  "file version 4.5.6.7");
        /* Language and code page together pick the string table: 0x0409 and 1200, which is 0x04B0,
           name the table 040904b0. The expected text is UTF-8 with a character outside ASCII. */
        if (Check(di_version_item(version, "ProductName", 0x0409, 1200, text, sizeof text, 0) ==
                      DI_OK,
                  "ProductName"))
            Check(Same(text, "C cases \xC3\xA9"), "ProductName text");
        CheckFailure(di_version_item(version, "NoSuchItem", 0x0409, 1200, text, sizeof text, 0),
                     DI_E_NOT_FOUND, "missing item");
        if (Check(di_version_translation(version, 0, &language, &page) == DI_OK, "translation"))
            Check(language == 0x0409 && page == 1200, "translation pair");
        /* Translations are read by index until DI_E_NO_MORE_ITEMS. The block has a single pair, so
           index 1 is already past the end. */
        CheckFailure(di_version_translation(version, 1, &language, &page), DI_E_NO_MORE_ITEMS,
                     "past the last translation");
        Check(di_version_close(version) == DI_OK, "close");
    }
    CheckFailure(di_version_open("/nonexistent/module.dll", &version), DI_E_NOT_FOUND,
                 "missing module");
}

/* ---- Registry ------------------------------------------------------------ */

static void Registry(void) {
    di_regkey user = 0, machine = 0, key = 0, sub = 0;
    uint32_t dword = 0, type = 0;
    uint64_t qword = 0;
    char text[256];
    unsigned char raw[8];
    size_t needed = 0, count = 0;
    static const char* const items[] = {"red", "green"};
    static const unsigned char bytes[] = {1, 2, 0, 3};

    current = "registry_open_create";
    /* Everything below needs this root, so the case ends here without it. */
    if (!Check(di_regkey_root(DI_HKEY_CURRENT_USER, &user) == DI_OK, "root"))
        return;
    /* Removes what a run that broke off may have left. The result is not looked at, as a missing
       tree is the usual state. */
    di_regkey_delete_tree(user, TEST_KEY, 0);
    CheckFailure(di_regkey_open(user, TEST_KEY, DI_KEY_READ, &key), DI_E_NOT_FOUND, "missing key");
    Check(di_last_system_code() == 2, "ERROR_FILE_NOT_FOUND");
    /* Values on both sides of the valid roots are refused as arguments, before any key is looked
       for. */
    CheckFailure(di_regkey_root(6, &key), DI_E_INVALID_ARGUMENT, "no such root");
    CheckFailure(di_regkey_root(-1, &key), DI_E_INVALID_ARGUMENT, "negative root");
    if (!Check(di_regkey_create(user, TEST_KEY, DI_KEY_ALL_ACCESS, &key) == DI_OK, "create")) {
        di_regkey_close(user);
        return;
    }

    current = "registry_values";
    /* The order of these six writes matters: the enumeration below expects six values with "Count"
       first. */
    Check(di_regkey_set_dword(key, "Count", 42) == DI_OK, "set dword");
    Check(di_regkey_set_qword(key, "Big", 0x123456789ABCDEF0ull) == DI_OK, "set qword");
    Check(di_regkey_set_string(key, "Title", "Widget \xE2\x84\xA2", 0) == DI_OK, "set string");
    /* The last argument 1 stores the text as expandable; with 0, as for "Title", it is a plain
       string. */
    Check(di_regkey_set_string(key, "Home", "%HOME%/x", 1) == DI_OK, "set expand");
    Check(di_regkey_set_multi(key, "Colours", items, 2) == DI_OK, "set multi");
    Check(di_regkey_set_raw(key, "Blob", DI_REG_BINARY, bytes, sizeof bytes) == DI_OK, "set raw");
    if (Check(di_regkey_get_dword(key, "Count", &dword) == DI_OK, "get dword"))
        Check(dword == 42, "dword");
    if (Check(di_regkey_get_qword(key, "Big", &qword) == DI_OK, "get qword"))
        Check(qword == 0x123456789ABCDEF0ull, "qword");
    if (Check(di_regkey_get_string(key, "Title", 0, text, sizeof text, 0) == DI_OK, "get string"))
        Check(Same(text, "Widget \xE2\x84\xA2"), "string");
    /* The third argument chooses between the stored text, with 0, and the text with its variables
       filled in, with 1. */
    if (Check(di_regkey_get_string(key, "Home", 0, text, sizeof text, 0) == DI_OK, "unexpanded"))
        Check(Same(text, "%HOME%/x"), "as stored");
    /* HOME is checked in the same condition because a null pointer from getenv must not reach the
       comparison below. */
    if (Check(di_regkey_get_string(key, "Home", 1, text, sizeof text, 0) == DI_OK, "expanded") &&
        Check(getenv("HOME") != 0, "HOME set"))
        Check(StartsWith(text, getenv("HOME")) && Same(text + Length(getenv("HOME")), "/x"),
              "the environment's HOME");
    /* With no buffer and size 0 the call reports a short buffer, yet still tells the type, which
       is how a caller learns it before reading. */
    if (Check(di_regkey_get_raw(key, "Home", &type, 0, 0, &needed) == DI_E_BUFFER_TOO_SMALL,
              "type of the expandable text"))
        Check(type == DI_REG_EXPAND_SZ, "REG_EXPAND_SZ");
    /* "red" with its NUL takes 4 bytes, "green" 6, and one more NUL closes the list: 4 + 6 + 1 =
       11. The second item therefore starts at text + 4. */
    if (Check(di_regkey_get_multi(key, "Colours", text, sizeof text, &needed) == DI_OK, "multi"))
        Check(needed == 11 && Same(text, "red") && Same(text + 4, "green") && text[10] == '\0',
              "items, NULs and the closing NUL");
    /* The stored bytes have a 0 in the middle; finding the 3 behind it shows that raw data is
       copied by size and not as a text. */
    if (Check(di_regkey_get_raw(key, "Blob", &type, raw, sizeof raw, &needed) == DI_OK, "raw"))
        Check(type == DI_REG_BINARY && needed == 4 && raw[1] == 2 && raw[3] == 3, "raw bytes");
    /* The typed readers do not convert: a value of another type is refused in both directions. */
    CheckFailure(di_regkey_get_dword(key, "Title", &dword), DI_E_WRONG_TYPE, "text as dword");
    CheckFailure(di_regkey_get_string(key, "Count", 0, text, sizeof text, 0), DI_E_WRONG_TYPE,
                 "dword as text");
    CheckFailure(di_regkey_get_dword(key, "Missing", &dword), DI_E_NOT_FOUND, "missing value");
    Check(di_last_system_code() == 2, "ERROR_FILE_NOT_FOUND");
    /* A buffer of 2 for 4 bytes fails, but the size and the type are filled in so that the caller
       can try again. */
    CheckFailure(di_regkey_get_raw(key, "Blob", &type, raw, 2, &needed), DI_E_BUFFER_TOO_SMALL,
                 "raw buffer too small");
    Check(needed == 4 && type == DI_REG_BINARY, "needed and type of a small buffer");

    current = "registry_enumerate";
    /* The index is the counter and the loop has no body. Any failure ends it, so the check after
       it has to tell the end of the list from a real error, before another call changes the
       record. */
    for (count = 0;
         di_regkey_enum_value(key, (uint32_t)count, text, sizeof text, 0, &type) == DI_OK;
         ++count) {
    }
    Check(count == 6 && di_last_status() == DI_E_NO_MORE_ITEMS, "six values, then no more");
    Check(di_last_system_code() == 259, "ERROR_NO_MORE_ITEMS");
    if (Check(di_regkey_enum_value(key, 0, text, sizeof text, 0, &type) == DI_OK, "value 0"))
        Check(Same(text, "Count") && type == DI_REG_DWORD, "in the order written");
    /* Subkeys are enumerated apart from values, so this one is found at index 0 although the key
       holds six values. */
    Check(di_regkey_create(key, "Window", DI_KEY_ALL_ACCESS, &sub) == DI_OK, "subkey");
    if (Check(di_regkey_enum_subkey(key, 0, text, sizeof text, 0) == DI_OK, "subkey 0"))
        Check(Same(text, "Window"), "subkey name");
    CheckFailure(di_regkey_enum_subkey(key, 1, text, sizeof text, 0), DI_E_NO_MORE_ITEMS,
                 "past the last subkey");

    current = "registry_delete";
    Check(di_regkey_delete_value(key, "Count") == DI_OK, "delete value");
    CheckFailure(di_regkey_delete_value(key, "Count"), DI_E_NOT_FOUND, "deleted value");
    Check(di_regkey_close(sub) == DI_OK, "close subkey");
    {
        /* A single create call makes the path under "Window", giving that key a child for the
           refusal that follows. */
        di_regkey deep = 0;
        Check(di_regkey_create(key, "Window\\Deep", DI_KEY_ALL_ACCESS, &deep) == DI_OK, "deep");
        di_regkey_close(deep);
    }
    /* A key goes only when it has no subkeys, so the leaf is deleted first and its parent after
       it. Whole trees need di_regkey_delete_tree. */
    CheckFailure(di_regkey_delete_key(key, "Window"), DI_E_HAS_SUBKEYS, "key with subkeys");
    Check(di_regkey_delete_key(key, "Window\\Deep") == DI_OK, "delete leaf");
    Check(di_regkey_delete_key(key, "Window") == DI_OK, "delete emptied key");
    /* In the watch cases "" stands for the key itself; a deletion does not accept it. */
    CheckFailure(di_regkey_delete_key(key, ""), DI_E_INVALID_ARGUMENT, "empty subkey");

    /* Read-only access refuses a write. */
    current = "registry_access";
    {
        /* Rights belong to the handle: the write is refused here while key, open with full access
           to the same place, is still held. */
        di_regkey reader = 0;
        if (Check(di_regkey_open(user, TEST_KEY, DI_KEY_READ, &reader) == DI_OK, "open to read")) {
            CheckFailure(di_regkey_set_dword(reader, "X", 1), DI_E_ACCESS_DENIED, "write refused");
            Check(di_last_system_code() == 5, "ERROR_ACCESS_DENIED");
            di_regkey_close(reader);
        }
    }
    di_regkey_close(key);
    Check(di_regkey_delete_tree(user, TEST_KEY, 0) == DI_OK, "delete tree");
    CheckFailure(di_regkey_open(user, TEST_KEY, DI_KEY_READ, &key), DI_E_NOT_FOUND, "tree gone");
    /* The second deletion finds nothing, which shows that the first removed the key itself and not
       just its contents. */
    CheckFailure(di_regkey_delete_tree(user, TEST_KEY, 0), DI_E_NOT_FOUND, "tree again");

    /* The machine store (DI_REGISTRY_MACHINE_DIR) round trip. */
    current = "registry_machine";
    if (Check(di_regkey_root(DI_HKEY_LOCAL_MACHINE, &machine) == DI_OK, "root") &&
        Check(di_regkey_create(machine, TEST_KEY, DI_KEY_ALL_ACCESS, &key) == DI_OK, "create")) {
        Check(di_regkey_set_string(key, "Where", "machine", 0) == DI_OK, "set");
        /* "machine" has 7 characters, so 8 bytes with the NUL. */
        if (Check(di_regkey_get_string(key, "Where", 0, text, sizeof text, &needed) == DI_OK,
                  "get"))
            Check(Same(text, "machine") && needed == 8, "read back");
        di_regkey_close(key);
        /* The same path under the other root must not exist, as the two roots keep separate
           stores. */
        CheckFailure(di_regkey_open(user, TEST_KEY, DI_KEY_READ, &key), DI_E_NOT_FOUND,
                     "not in the user's store");
        Check(di_regkey_delete_tree(machine, TEST_KEY, 0) == DI_OK, "delete");
    }
    /* Also reached when opening the machine root failed. Closing a handle of 0 just returns
       DI_E_INVALID_HANDLE. */
    di_regkey_close(machine);
    di_regkey_close(user);
}

/* ---- Named objects across threads and processes -------------------------- */

/* Opens the event of the name and sets it, from another thread. */
static void* SetFromThread(void* name) {
    /* Uses a handle of its own, so the name is the one link to the waiting thread. Nothing is
       checked here: if the open fails, the event stays unset and the wait in Sync runs into its
       limit and reports it. */
    di_event event = 0;
    if (di_event_open((const char*)name, &event) == DI_OK) {
        di_event_set(event);
        di_event_close(event);
    }
    return 0;
}

/* Filled by the thread and closed by Sync after the join. The handle stays open past the thread's
   end, so the name still leads to the mutex when Sync opens it. */
static di_mutex ownedByEndedThread;

/* In the create call the first 1 makes the thread the owner at once, and the second refuses a name
   that is already taken. */
static void* OwnAndEnd(void* name) {
    /* Owned at creation; the thread ends without releasing it. */
    di_mutex_create((const char*)name, 1, 1, &ownedByEndedThread);
    return 0;
}

/* A child of this program with args, started; 0 after a failure. */
static di_child StartedSelf(const char* const* args, size_t count) {
    /* /proc/self/exe is Linux's link to the running program, so the child is this same test
       whatever path it was started by. A returned child belongs to the caller, who closes it. */
    di_child child = 0;
    if (!Check(di_child_create("/proc/self/exe", args, count, &child) == DI_OK, "create self"))
        return 0;
    if (Check(di_child_start(child) == DI_OK, "start self"))
        return child;
    /* The caller gets 0 and could not close the child any more, so it is done here. */
    di_child_close(child);
    return 0;
}

/* The second process: takes the mutex, sets the ready event, waits for the
 * go event and ends without releasing the mutex. */
static int Partner(const char* mutexName, const char* readyName, const char* goName) {
    /* Nothing is printed in this process; a failure travels back as exit code 2 or 3, which Sync
       compares with 0. */
    di_mutex m = 0;
    di_event ready = 0, go = 0;
    /* The order carries the meaning: the ready event is set last, so a parent that sees it knows
       the mutex is already owned and both events are open. */
    if (di_mutex_create(mutexName, 1, 1, &m) != DI_OK ||
        di_event_open(readyName, &ready) != DI_OK || di_event_open(goName, &go) != DI_OK ||
        di_event_set(ready) != DI_OK)
        return 2;
    /* The limit of ten seconds lets this process end by itself if its parent never sets the event. */
    if (di_event_wait(go, 10000) != DI_OK)
        return 3;
    _exit(0); /* without a release: the mutex is abandoned */
}

/* The second process of the watch case: writes a value into the key. */
static int Writer(const char* path) {
    /* Opens the key without creating it, so the parent must have made it before. The chain stops
       at the first failure, and handles still 0 may be closed all the same. */
    di_regkey user = 0, key = 0;
    int failed = di_regkey_root(DI_HKEY_CURRENT_USER, &user) != DI_OK ||
                 di_regkey_open(user, path, DI_KEY_WRITE, &key) != DI_OK ||
                 di_regkey_set_dword(key, "FromWriter", 1) != DI_OK;
    di_regkey_close(key);
    di_regkey_close(user);
    return failed ? 2 : 0;
}

static void Sync(void) {
    char name[96], readyName[96], goName[96];
    di_mutex m = 0, other = 0;
    di_semaphore sem = 0;
    di_event e = 0, opened = 0, ready = 0, go = 0;
    /* Neither 0 nor 1, so the flag checks hold only if the lock has written it. */
    int abandoned = -1;
    pthread_t thread;

    current = "mutex_abandoned_by_thread";
    OwnName(name, sizeof name, "abandoned");
    if (Check(pthread_create(&thread, 0, OwnAndEnd, name) == 0, "thread")) {
        /* Joined before the mutex is opened: the owner has certainly ended by then, and the
           abandoned state does not depend on timing. */
        pthread_join(thread, 0);
        if (Check(di_mutex_open(name, &m) == DI_OK, "open")) {
            /* An abandoned mutex is still taken, and the call returns DI_OK. The flag is the one
               sign that the last owner ended without a release. */
            if (Check(di_mutex_lock(m, 10000, &abandoned) == DI_OK, "lock"))
                Check(abandoned == 1, "reported abandoned");
            Check(di_mutex_unlock(m) == DI_OK, "unlock");
            /* The state is told once. After a proper release the next owner gets 0. */
            if (Check(di_mutex_lock(m, 0, &abandoned) == DI_OK, "lock again"))
                Check(abandoned == 0, "no longer abandoned");
            di_mutex_unlock(m);
            /* The line before gave the mutex back, so this thread is no longer its owner. */
            CheckFailure(di_mutex_unlock(m), DI_E_NOT_OWNER, "unlock not owned");
            di_mutex_close(m);
        }
        di_mutex_close(ownedByEndedThread);
    }

    current = "mutex_names";
    OwnName(name, sizeof name, "named");
    if (Check(di_mutex_create(name, 0, 1, &m) == DI_OK, "create")) {
        /* The third argument decides about a taken name: 1 refuses it, 0 opens the existing mutex
           through another handle. */
        CheckFailure(di_mutex_create(name, 0, 1, &other), DI_E_ALREADY_EXISTS, "taken name");
        Check(di_mutex_create(name, 0, 0, &other) == DI_OK, "create or open");
        di_mutex_close(other);
        di_mutex_close(m);
    }
    CheckFailure(di_mutex_open(OwnName(name, sizeof name, "none"), &m), DI_E_NOT_FOUND,
                 "no such mutex");
    Check(di_last_system_code() == 2, "ERROR_FILE_NOT_FOUND");

    current = "semaphore";
    CheckFailure(di_semaphore_create(0, 3, 2, &sem), DI_E_INVALID_ARGUMENT, "initial > maximum");
    /* Starts with 1 unit of at most 2. The lock takes it, so the next one finds none; two releases
       bring it from 0 to 2, and a third would pass the maximum. */
    if (Check(di_semaphore_create(OwnName(name, sizeof name, "sem"), 1, 2, &sem) == DI_OK,
              "create")) {
        Check(di_semaphore_lock(sem, 0) == DI_OK, "one unit");
        CheckFailure(di_semaphore_lock(sem, 0), DI_E_TIMEOUT, "none left");
        Check(di_last_system_code() == 0, "a timeout has no system code");
        Check(di_semaphore_unlock(sem) == DI_OK, "give back");
        Check(di_semaphore_unlock(sem) == DI_OK, "up to the maximum");
        CheckFailure(di_semaphore_unlock(sem), DI_E_LIMIT, "past the maximum");
        di_semaphore_close(sem);
    }

    /* Set by another thread through a handle of its own, by name. */
    current = "event_across_threads";
    OwnName(name, sizeof name, "event");
    /* The event resets itself and starts unset. The zero wait below depends on that, or it would
       succeed before the thread has run. */
    if (Check(di_event_create(name, 0, 0, &e) == DI_OK, "create")) {
        CheckFailure(di_event_create(name, 0, 0, &opened), DI_E_ALREADY_EXISTS, "taken name");
        CheckFailure(di_event_wait(e, 0), DI_E_TIMEOUT, "not set");
        if (Check(pthread_create(&thread, 0, SetFromThread, name) == 0, "thread")) {
            Check(di_event_wait(e, 10000) == DI_OK, "set by the thread");
            pthread_join(thread, 0);
        }
        /* The wait above used up the one set, so the event has to be unset again without a call to
           reset it. */
        CheckFailure(di_event_wait(e, 0), DI_E_TIMEOUT, "auto reset");
        di_event_close(e);
    }
    CheckFailure(di_event_open(OwnName(name, sizeof name, "none"), &e), DI_E_NOT_FOUND,
                 "no such event");

    /* A second process takes the mutex and ends owning it, told when by
     * named events. */
    current = "mutex_abandoned_by_process";
    OwnName(name, sizeof name, "process");
    OwnName(readyName, sizeof readyName, "ready");
    OwnName(goName, sizeof goName, "go");
    /* Both events are made before the partner starts, since it only opens them and gives up with
       code 2 if one is missing. */
    if (Check(di_event_create(readyName, 1, 0, &ready) == DI_OK, "ready event") &&
        Check(di_event_create(goName, 1, 0, &go) == DI_OK, "go event")) {
        const char* args[4];
        di_child partner;
        uint32_t code = 99;
        args[0] = "--partner";
        args[1] = name;
        args[2] = readyName;
        args[3] = goName;
        /* The names go along as arguments, as the partner's own process id would build others.
           With the program's name they make the five arguments that main looks for. */
        partner = StartedSelf(args, 4);
        if (partner != 0) {
            /* After the ready event the partner owns the mutex, so the zero lock below times out
               for certain and not by luck. */
            if (Check(di_event_wait(ready, 10000) == DI_OK, "partner owns the mutex") &&
                Check(di_mutex_open(name, &m) == DI_OK, "open")) {
                CheckFailure(di_mutex_lock(m, 0, &abandoned), DI_E_TIMEOUT, "held by the partner");
                /* Set only after the mutex has been seen as held, since it lets the partner end. */
                di_event_set(go);
                /* The lock follows the partner's end, so what it finds is an abandoned mutex and
                   not one still being released. */
                Check(di_child_wait(partner, 10000) == DI_OK, "partner ended");
                Check(di_child_exit_code(partner, &code) == DI_OK && code == 0,
                      "partner's exit code");
                if (Check(di_mutex_lock(m, 10000, &abandoned) == DI_OK, "lock"))
                    Check(abandoned == 1, "reported abandoned");
                di_mutex_unlock(m);
                di_mutex_close(m);
            } else {
                /* The partner may already be waiting for this event; setting it ends the child now
                   instead of after its ten seconds. */
                di_event_set(go);
                di_child_wait(partner, 10000);
            }
            di_child_close(partner);
        }
    }
    /* Either event may still be 0 if its creation failed; closing it is then refused without
       further effect. */
    di_event_close(ready);
    di_event_close(go);
}

/* ---- Child processes ------------------------------------------------------- */

static const char hexDigits[] = "0123456789abcdef";

/* Appends the hexadecimal bytes of text and a line break, as the probe's
 * "args" mode writes an argument. */
static void AppendHexLine(char** to, const char* text) {
    /* Read as unsigned, because bytes from 0x80 up would otherwise become negative indexes into
       the digits. "a" gives "61" and a line break. The caller's pointer moves to the closing NUL,
       where the next call goes on writing; the buffer must have room, as none is checked. */
    const unsigned char* p = (const unsigned char*)text;
    for (; *p != '\0'; ++p) {
        *(*to)++ = hexDigits[*p >> 4];
        *(*to)++ = hexDigits[*p & 15];
    }
    *(*to)++ = '\n';
    **to = '\0';
}

/* A started probe child of args with its input and output on pipes and its
 * error as errorMode says; 0 after a failure (recorded). */
static di_child StartedProbe(const char* const* args, size_t count, int errorMode) {
    /* The streams are set before the start, because a started child refuses further settings. The
       returned child belongs to the caller. */
    di_child child = 0;
    if (!Check(di_child_create(DI_TEST_PROCESS_PROBE, args, count, &child) == DI_OK, "create"))
        return 0;
    if (Check(di_child_set_stream(child, DI_CHILD_INPUT, DI_STREAM_PIPE, 0) == DI_OK, "input") &&
        Check(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_PIPE, 0) == DI_OK, "output") &&
        Check(di_child_set_stream(child, DI_CHILD_ERROR, errorMode, 0) == DI_OK, "error") &&
        Check(di_child_start(child) == DI_OK, "start"))
        return child;
    /* Reached when any step of the chain failed, after creation had succeeded. */
    di_child_close(child);
    return 0;
}

/* The output of child after input into *output (for di_free); 0 after a
 * failure (recorded). */
static int OutputOf(di_child child, const char* input, size_t inputSize, char** output,
                    size_t* size) {
    /* The error stream is not asked for, hence the two zeros. The block in *output is the
       library's and goes back through di_free. */
    int timedOut = -1;
    if (!Check(di_child_communicate(child, input, inputSize, 20000, output, size, 0, 0,
                                    &timedOut) == DI_OK,
               "communicate"))
        return 0;
    /* A timeout is recorded but still returns 1, because the call has succeeded and its output has
       to be compared and freed. */
    Check(timedOut == 0, "the child ended in time");
    return 1;
}

struct EchoCase {
    const char* name;
    /* Counts the mode as well, so the arguments to be echoed are count - 1. */
    size_t count;
    const char* args[4];
};

/* args[0] is the probe's mode. */
static const struct EchoCase echoCases[] = {
    {"echo_plain", 3, {"args", "a", "b"}},
    {"echo_blanks_and_quotes", 4, {"args", "two words", "say \"hi\"", "\t"}},
    {"echo_backslashes_and_utf8", 3, {"args", "C:\\My Files\\", "\xE4\xB8\xAD \xF0\x9F\x98\x80"}},
    {"echo_empty_arguments", 4, {"args", "", "x", ""}},
};

static void ChildEcho(void) {
    size_t i, k;
    /* The arguments are the ones a faulty quoting would split, join or drop. Empty ones show as
       empty lines: "", "x", "" is expected as "\n78\n\n". */
    for (i = 0; i < sizeof echoCases / sizeof echoCases[0]; ++i) {
        const struct EchoCase* c = &echoCases[i];
        char expected[256];
        char* p = expected;
        char* output = 0;
        size_t size = 0;
        uint32_t id = 0, code = 99;
        di_child child;
        current = c->name;
        expected[0] = '\0';
        /* Starts at 1, since the probe does not echo its own mode. */
        for (k = 1; k < c->count; ++k)
            AppendHexLine(&p, c->args[k]);
        child = StartedProbe(c->args, c->count, DI_STREAM_NULL);
        /* StartedProbe has recorded the failure and closed the child, so the next case can begin. */
        if (child == 0)
            continue;
        if (Check(di_child_id(child, &id) == DI_OK, "id"))
            Check(id != 0 && id != (uint32_t)getpid(), "the child's own id");
        if (OutputOf(child, 0, 0, &output, &size)) {
            /* The size is compared too, as the text comparison ends at a NUL and would miss
               anything after it. */
            Check(Same(output, expected) && size == Length(expected),
                  "each argument read back whole");
            di_free(output);
        }
        /* The end of the output does not prove that the process has ended, so its end is waited
           for before the exit code is read. */
        Check(di_child_wait(child, 10000) == DI_OK, "ended");
        if (Check(di_child_exit_code(child, &code) == DI_OK, "exit code"))
            Check(code == 0, "exit code 0");
        Check(di_child_close(child) == DI_OK, "close");
    }
}

struct RoundTripCase {
    const char* name;
    int errorMode;
    size_t outputCopies; /* how often the output holds the input */
    size_t errorCopies;
};

/* The probe's "tee" mode repeats its input on both output and error. Merging therefore puts both
   copies into the output and leaves the error empty, while the null stream drops the second copy. */
static const struct RoundTripCase roundTripCases[] = {
    {"communicate_both_pipes", DI_STREAM_PIPE, 1, 1},
    {"communicate_error_merged", DI_STREAM_MERGED, 2, 0},
    {"communicate_error_to_null", DI_STREAM_NULL, 1, 0},
};

static void ChildCommunicate(void) {
    /* The NUL inside checks that data goes by size in both directions. The array has 22 bytes
       without its closing NUL, so the merged case expects 44. */
    static const char input[] = "line one\nNUL \0 inside\n";
    const size_t n = sizeof input - 1;
    static const char* const tee[] = {"tee"};
    size_t i, k;
    for (i = 0; i < sizeof roundTripCases / sizeof roundTripCases[0]; ++i) {
        const struct RoundTripCase* c = &roundTripCases[i];
        char *output = 0, *error = 0;
        /* Not 0, because 0 is what some rows expect: the call has to write the sizes even for a
           stream without a pipe. */
        size_t outputSize = 99, errorSize = 99;
        int timedOut = -1;
        di_child child;
        current = c->name;
        child = StartedProbe(tee, 1, c->errorMode);
        if (child == 0)
            continue;
        if (Check(di_child_communicate(child, input, n, 20000, &output, &outputSize, &error,
                                       &errorSize, &timedOut) == DI_OK,
                  "communicate")) {
            Check(timedOut == 0, "ended in time");
            Check(outputSize == n * c->outputCopies && errorSize == n * c->errorCopies, "sizes");
            /* The size stands in the loop's condition again because a failed Check does not stop
               the case, and comparing past a short block has to be avoided. */
            for (k = 0; k < c->outputCopies && outputSize == n * c->outputCopies; ++k)
                Check(memcmp(output + k * n, input, n) == 0, "output bytes");
            if (errorSize == n * c->errorCopies && c->errorCopies == 1)
                Check(memcmp(error, input, n) == 0, "error bytes");
            /* One more byte than the size is readable in both blocks. Even an error stream that
               was not piped gives an empty block rather than null, and both are freed. */
            Check(output[outputSize] == '\0' && error[errorSize] == '\0', "a NUL after each");
            di_free(output);
            di_free(error);
        }
        di_child_close(child);
    }
}

static void ChildSettingsAndLifetime(void) {
    static const char* const env[] = {"env", "DI_CAPI_SET", "DI_CAPI_GONE"};
    static const char* const cwd[] = {"cwd"};
    static const char* const sleeper[] = {"sleep"};
    static const char* const exit7[] = {"exit", "7"};
    char* output = 0;
    size_t size = 0;
    uint32_t code = 0;
    di_child child = 0;
    int timedOut = -1;

    current = "child_environment";
    if (Check(di_child_create(DI_TEST_PROCESS_PROBE, env, 3, &child) == DI_OK, "create")) {
        Check(di_child_set_env(child, "DI_CAPI_SET", "yes \xC3\xA9") == DI_OK, "set");
        Check(di_child_set_env(child, "DI_CAPI_GONE", "soon") == DI_OK, "set another");
        /* A null value removes the name, here one set just before. The child must then see no
           variable at all, not an empty one. */
        Check(di_child_set_env(child, "DI_CAPI_GONE", 0) == DI_OK, "remove");
        Check(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_PIPE, 0) == DI_OK, "output");
        /* OutputOf runs only after a successful start, so a failed start is reported once and not
           again by the reading. */
        if (Check(di_child_start(child) == DI_OK, "start") &&
            OutputOf(child, 0, 0, &output, &size)) {
            Check(Same(output, "DI_CAPI_SET=yes \xC3\xA9\nDI_CAPI_GONE unset\n"),
                  "the child's environment");
            di_free(output);
        }
        di_child_close(child);
    }

    current = "child_directory";
    if (Check(di_child_create(DI_TEST_PROCESS_PROBE, cwd, 1, &child) == DI_OK, "create")) {
        /* The root directory needs no preparation and reads back under the same name. */
        Check(di_child_set_directory(child, "/") == DI_OK, "directory");
        Check(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_PIPE, 0) == DI_OK, "output");
        if (Check(di_child_start(child) == DI_OK, "start") &&
            OutputOf(child, 0, 0, &output, &size)) {
            Check(Same(output, "/\n"), "the child's working directory");
            di_free(output);
        }
        di_child_close(child);
    }

    current = "child_exit_code";
    if (Check(di_child_create(DI_TEST_PROCESS_PROBE, exit7, 2, &child) == DI_OK, "create")) {
        /* Each step needs the one before: there is no exit code until the end of the child has
           been waited for. */
        if (Check(di_child_start(child) == DI_OK, "start") &&
            Check(di_child_wait(child, 10000) == DI_OK, "ended") &&
            Check(di_child_exit_code(child, &code) == DI_OK, "exit code"))
            Check(code == 7, "7");
        di_child_close(child);
    }

    current = "child_kill";
    if (Check(di_child_create(DI_TEST_PROCESS_PROBE, sleeper, 1, &child) == DI_OK, "create")) {
        if (Check(di_child_start(child) == DI_OK, "start")) {
            /* A limit of 0 asks without waiting. The child must still be running here, or neither
               this refusal nor the next would show. */
            CheckFailure(di_child_wait(child, 0), DI_E_TIMEOUT, "still running");
            CheckFailure(di_child_exit_code(child, &code), DI_E_STILL_RUNNING, "no exit code yet");
            Check(di_child_kill(child) == DI_OK, "kill");
            /* The kill does not promise that the process is gone when it returns, so its end is
               waited for before the code is read. */
            Check(di_child_wait(child, 10000) == DI_OK, "ended");
            if (Check(di_child_exit_code(child, &code) == DI_OK, "exit code"))
                Check(code == 1, "a killed child's exit code");
        }
        di_child_close(child);
    }

    current = "child_communicate_timeout";
    child = StartedProbe(sleeper, 1, DI_STREAM_PIPE);
    if (child != 0) {
        /* Running out of time is not a failure of the call: it returns DI_OK and says so in
           timedOut. The output is then an empty block that still has to be freed. */
        if (Check(di_child_communicate(child, "x", 1, 300, &output, &size, 0, 0, &timedOut) ==
                      DI_OK,
                  "communicate")) {
            Check(timedOut == 1 && size == 0 && output[0] == '\0', "timed out, empty");
            di_free(output);
        }
        /* The child was never killed by this test. That it ends within the limit shows that the
           timeout itself ended it. */
        Check(di_child_wait(child, 10000) == DI_OK, "ended by the timeout");
        di_child_close(child);
    }
}

static void ChildFailures(void) {
    static const char* const one[] = {"args"};
    di_child child = 0;
    uint32_t value = 0;
    int timedOut = 0;

    current = "child_start_refused";
    /* Creating a child does not look for the program; that it is missing comes out at the start. */
    if (Check(di_child_create("di-no-such-program", 0, 0, &child) == DI_OK, "create")) {
        CheckFailure(di_child_start(child), DI_E_NOT_FOUND, "missing program");
        Check(di_last_system_code() == 2, "ENOENT as ERROR_FILE_NOT_FOUND");
        di_child_close(child);
    }
    if (Check(di_child_create(DI_TEST_PROCESS_PROBE, one, 1, &child) == DI_OK, "create")) {
        /* The directory is likewise accepted unseen, and the start tells it apart from a missing
           program by a status of its own. */
        Check(di_child_set_directory(child, "/nonexistent/di/directory") == DI_OK, "directory");
        CheckFailure(di_child_start(child), DI_E_BAD_DIRECTORY, "missing directory");
        di_child_close(child);
    }

    current = "child_not_started";
    if (Check(di_child_create(DI_TEST_PROCESS_PROBE, one, 1, &child) == DI_OK, "create")) {
        CheckFailure(di_child_id(child, &value), DI_E_NOT_STARTED, "id");
        CheckFailure(di_child_wait(child, 0), DI_E_NOT_STARTED, "wait");
        CheckFailure(di_child_exit_code(child, &value), DI_E_NOT_STARTED, "exit code");
        CheckFailure(di_child_kill(child), DI_E_NOT_STARTED, "kill");
        /* A pointer for the timeout flag is passed so that the missing start is the one thing
           wrong; with null, the call fails as a bad argument. */
        CheckFailure(di_child_communicate(child, 0, 0, 0, 0, 0, 0, 0, &timedOut), DI_E_NOT_STARTED,
                     "communicate");
        di_child_close(child);
    }

    current = "child_already_started";
    if (Check(di_child_create(DI_TEST_PROCESS_PROBE, one, 1, &child) == DI_OK, "create")) {
        /* Keeps the probe's output out of the test's own report. */
        Check(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_NULL, 0) == DI_OK, "output");
        if (Check(di_child_start(child) == DI_OK, "start")) {
            /* The refusals do not depend on the child still running, as a short-lived probe may
               have ended by now. */
            CheckFailure(di_child_start(child), DI_E_ALREADY_STARTED, "second start");
            CheckFailure(di_child_set_env(child, "A", "B"), DI_E_ALREADY_STARTED,
                         "environment after the start");
            Check(di_child_wait(child, 10000) == DI_OK, "ended");
        }
        di_child_close(child);
    }

    current = "child_bad_settings";
    if (Check(di_child_create(DI_TEST_PROCESS_PROBE, 0, 0, &child) == DI_OK, "create")) {
        /* Merging sends the error stream into the output, so it makes no sense for the output
           itself. */
        CheckFailure(di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_MERGED, 0),
                     DI_E_INVALID_ARGUMENT, "output merged");
        CheckFailure(di_child_set_stream(child, 7, DI_STREAM_PIPE, 0), DI_E_INVALID_ARGUMENT,
                     "no such stream");
        CheckFailure(di_child_set_env(child, "A=B", "x"), DI_E_INVALID_ARGUMENT, "'=' in a name");
        /* This child was not started either, yet the status names the argument: the null pointer
           is found first. */
        CheckFailure(di_child_communicate(child, 0, 0, 0, 0, 0, 0, 0, 0), DI_E_INVALID_ARGUMENT,
                     "null timed_out");
        di_child_close(child);
    }
    /* C3 opens a sequence of two bytes, but 28 is a plain "(" and cannot continue it, so the name
       is refused as text at creation. */
    CheckFailure(di_child_create("\xC3\x28", 0, 0, &child), DI_E_INVALID_TEXT, "program");
}

/* ---- Registry watches and waits on several objects ------------------------- */

static void RegistryWatch(void) {
    di_regkey user = 0, key = 0;
    di_regkey_watch watch = 0;
    int outcome = 0, deleted = -1;
    static const char* const writerArgs[] = {"--writer", WATCH_KEY};

    current = "watch_change";
    if (!Check(di_regkey_root(DI_HKEY_CURRENT_USER, &user) == DI_OK, "root"))
        return;
    /* Clears the remains of an earlier run, so that the first write below makes the value anew. */
    di_regkey_delete_tree(user, TEST_KEY, 0);
    /* The key comes first, as a watch can only be opened on an existing one. The watch then has to
       be open before the write it should see. */
    if (Check(di_regkey_create(user, WATCH_KEY, DI_KEY_ALL_ACCESS, &key) == DI_OK, "key") &&
        Check(di_regkey_watch_open(user, WATCH_KEY, DI_REG_CHANGE_VALUES, 0, 0, &watch) == DI_OK,
              "watch")) {
        /* Nothing has been written since the opening, so the watch must not report the key's own
           creation. */
        CheckFailure(di_regkey_watch_wait(watch, 0, &outcome), DI_E_TIMEOUT, "nothing yet");
        Check(di_regkey_set_dword(key, "Level", 1) == DI_OK, "write");
        if (Check(di_regkey_watch_wait(watch, 10000, &outcome) == DI_OK, "woken"))
            Check(outcome == DI_WATCH_CHANGED, "changed");
        /* The wait above has used up the change. The watch goes on without being opened again,
           ready for the next one. */
        CheckFailure(di_regkey_watch_wait(watch, 0, &outcome), DI_E_TIMEOUT, "armed again");

        current = "watch_second_process";
        {
            di_child writer = StartedSelf(writerArgs, 2);
            uint32_t code = 99;
            if (writer != 0) {
                /* The write comes from another process, so the watch cannot rest on a notice
                   inside this one. */
                if (Check(di_regkey_watch_wait(watch, 10000, &outcome) == DI_OK, "woken"))
                    Check(outcome == DI_WATCH_CHANGED, "changed by the other process");
                if (Check(di_child_wait(writer, 10000) == DI_OK, "writer ended") &&
                    Check(di_child_exit_code(writer, &code) == DI_OK, "exit code"))
                    Check(code == 0, "the writer wrote");
                di_child_close(writer);
            }
        }

        current = "watch_deleted";
        /* Set to 0 after closing, because the common clean-up below closes the variable again. */
        di_regkey_close(key);
        key = 0;
        Check(di_regkey_delete_tree(user, WATCH_KEY, 0) == DI_OK, "delete the key");
        if (Check(di_regkey_watch_wait(watch, 10000, &outcome) == DI_OK, "woken by the deletion"))
            Check(outcome == DI_WATCH_DELETED, "deleted");
        if (Check(di_regkey_watch_deleted(watch, &deleted) == DI_OK, "flag"))
            Check(deleted == 1, "flag set");
        /* The call itself succeeds although the key is gone; the outcome says that there is still
           nothing to watch. */
        if (Check(di_regkey_watch_reopen(watch, &outcome) == DI_OK, "reopen without the key"))
            Check(outcome == DI_WATCH_DELETED, "still deleted");
    }
    /* Runs for failed openings too, where a handle is still 0 and its close is refused without
       effect. */
    di_regkey_watch_close(watch);
    di_regkey_close(key);
    CheckFailure(di_regkey_watch_open(user, TEST_KEY "\\None", DI_REG_CHANGE_ALL, 0, 0, &watch),
                 DI_E_NOT_FOUND, "missing key");
    di_regkey_delete_tree(user, TEST_KEY, 0);
    di_regkey_close(user);
}

/* Handed from the thread to WaitMixed, which reads it after the join. The mutex has no name, so
   this handle is the only way to it. */
static di_mutex waitAbandoned;

static void* OwnForWaitAndEnd(void* unused) {
    (void)unused;
    di_mutex_create(0, 1, 0, &waitAbandoned);
    return 0;
}

static void WaitMixed(void) {
    static const char* const exit0[] = {"exit", "0"};
    di_event event = 0;
    di_mutex m = 0;
    di_child child = 0;
    di_regkey user = 0, key = 0;
    di_regkey_watch watch = 0;
    /* Handles of different kinds go into one array as plain pointers, and the library finds out
       their kinds itself. An index reported by a wait is a position in this array. */
    void* objects[3];
    size_t index = 99;
    int abandoned = -1;
    pthread_t thread;

    current = "wait_any_event_and_mutex";
    if (!Check(di_event_create(0, 0, 0, &event) == DI_OK, "event") ||
        !Check(di_mutex_create(0, 0, 0, &m) == DI_OK, "mutex"))
        return;
    objects[0] = event;
    objects[1] = m;
    /* The event is unset and the mutex free, so the wait ends at index 1 and takes the mutex for
       this thread. */
    if (Check(di_wait_any(objects, 2, 10000, &index, &abandoned) == DI_OK, "the free mutex"))
        Check(index == 1 && abandoned == 0, "index 1, not abandoned");
    /* Only an owner can release, so this success proves that the wait took the mutex. It also
       frees it for the next step. */
    Check(di_mutex_unlock(m) == DI_OK, "the wait's mutex is owned");
    Check(di_event_set(event) == DI_OK, "set");
    /* Both are ready now. The lower index is reported, and only that object is changed: the event
       is reset and the mutex stays free. */
    if (Check(di_wait_any(objects, 2, 10000, &index, &abandoned) == DI_OK, "both signalled"))
        Check(index == 0, "the first in order wins");
    Check(di_mutex_unlock(m) != DI_OK, "the mutex was not taken");
    /* A value that no wait on this array gives, to show that a timeout does not write the index. */
    index = 99;
    CheckFailure(di_wait_any(objects, 1, 0, &index, &abandoned), DI_E_TIMEOUT,
                 "auto reset by the wait");
    Check(index == 99, "index left as it was");

    current = "wait_any_abandoned";
    if (Check(pthread_create(&thread, 0, OwnForWaitAndEnd, 0) == 0, "thread")) {
        pthread_join(thread, 0);
        /* Takes the free mutex's place; it goes back into the array before the last case. The
           event at index 0 is unset, so the wait can end only through this mutex. */
        objects[1] = waitAbandoned;
        if (Check(di_wait_any(objects, 2, 10000, &index, &abandoned) == DI_OK, "taken"))
            Check(index == 1 && abandoned == 1, "told abandoned");
        /* Taking an abandoned mutex makes this thread a normal owner, so the release succeeds. */
        Check(di_mutex_unlock(waitAbandoned) == DI_OK, "owned now");
        di_mutex_close(waitAbandoned);
    }

    current = "wait_any_child";
    if (Check(di_child_create(DI_TEST_PROCESS_PROBE, exit0, 2, &child) == DI_OK, "create")) {
        objects[1] = child;
        /* A child that was never started could not end, so the wait is refused at once instead of
           timing out. */
        CheckFailure(di_wait_any(objects, 2, 0, &index, 0), DI_E_NOT_STARTED, "not started");
        if (Check(di_child_start(child) == DI_OK, "start") &&
            Check(di_wait_any(objects, 2, 10000, &index, 0) == DI_OK, "ended"))
            Check(index == 1, "the child");
        di_child_close(child);
    }

    current = "wait_any_watch";
    if (Check(di_regkey_root(DI_HKEY_CURRENT_USER, &user) == DI_OK, "root") &&
        Check(di_regkey_create(user, WATCH_KEY, DI_KEY_ALL_ACCESS, &key) == DI_OK, "key") &&
        Check(di_regkey_watch_open(key, "", DI_REG_CHANGE_VALUES, 0, 0, &watch) == DI_OK,
              "watch")) {
        objects[1] = watch;
        CheckFailure(di_wait_any(objects, 2, 0, &index, 0), DI_E_TIMEOUT, "nothing yet");
        Check(di_regkey_set_dword(key, "Level", 3) == DI_OK, "write");
        if (Check(di_wait_any(objects, 2, 10000, &index, 0) == DI_OK, "woken"))
            Check(index == 1, "by the watch");
        /* The outcome is where a watch tells a change from a deletion, so here null is refused,
           unlike the abandoned flag in the waits above. */
        CheckFailure(di_regkey_watch_wait(watch, 0, 0), DI_E_INVALID_ARGUMENT, "null outcome");
    }
    di_regkey_watch_close(watch);
    di_regkey_close(key);
    di_regkey_delete_tree(user, TEST_KEY, 0);
    di_regkey_close(user);

    current = "wait_all";
    /* The array is filled anew, as the cases in between have put other objects into slot 1. */
    objects[0] = event;
    objects[1] = m;
    Check(di_event_set(event) == DI_OK, "set");
    if (Check(di_wait_all(objects, 2, 10000, &abandoned) == DI_OK, "both"))
        Check(abandoned == 0, "none abandoned");
    /* Waiting for all takes each object as a single wait would: the mutex is owned and the event
       reset. Released here, the mutex is free for the next wait. */
    Check(di_mutex_unlock(m) == DI_OK, "the mutex was taken");
    /* The mutex alone is ready, which is not enough. The wait must time out because the event was
       used up. */
    CheckFailure(di_wait_all(objects, 2, 0, &abandoned), DI_E_TIMEOUT, "the event was reset");
    di_mutex_close(m);
    di_event_close(event);
}

/* ---- Handles of every kind --------------------------------------------------- */

struct CloseCase {
    const char* name;
    /* One signature for all kinds, so that a single loop can run them. */
    di_status (*close)(void* handle);
};

/* These wrappers convert the handle and not the function pointer, because calling a function
   through a pointer of another type is undefined in C. */
static di_status CloseUrl(void* h) {
    return di_url_close((di_url)h);
}
static di_status CloseKey(void* h) {
    return di_regkey_close((di_regkey)h);
}
static di_status CloseMutex(void* h) {
    return di_mutex_close((di_mutex)h);
}
static di_status CloseSemaphore(void* h) {
    return di_semaphore_close((di_semaphore)h);
}
static di_status CloseEvent(void* h) {
    return di_event_close((di_event)h);
}
static di_status CloseVersion(void* h) {
    return di_version_close((di_version)h);
}
static di_status CloseDll(void* h) {
    return di_dll_close((di_dll)h);
}
static di_status CloseChild(void* h) {
    return di_child_close((di_child)h);
}
static di_status CloseWatch(void* h) {
    return di_regkey_watch_close((di_regkey_watch)h);
}

/* One row for each kind of handle. A new kind needs a wrapper and a row here to be covered. */
static const struct CloseCase closeCases[] = {
    {"handles_url", CloseUrl},     {"handles_regkey", CloseKey},
    {"handles_mutex", CloseMutex}, {"handles_semaphore", CloseSemaphore},
    {"handles_event", CloseEvent}, {"handles_version", CloseVersion},
    {"handles_dll", CloseDll},     {"handles_child", CloseChild},
    {"handles_watch", CloseWatch},
};

/* Every close refuses a null, a never-made and another kind's handle, and
 * leaves the other kind's object open. */
static void Handles(void) {
    size_t i;
    di_url url = 0;
    di_event event = 0;
    int flags = 0;
    if (!Check(di_url_parse("http://h/", &url) == DI_OK, "URL") ||
        !Check(di_event_create(0, 1, 0, &event) == DI_OK, "event"))
        return;
    for (i = 0; i < sizeof closeCases / sizeof closeCases[0]; ++i) {
        const struct CloseCase* c = &closeCases[i];
        /* The URL serves as the wrong kind, except for the URL's own close, which gets the event.
           No close is thus given a handle it would accept. */
        void* other = c->close == CloseUrl ? (void*)event : (void*)url;
        current = c->name;
        CheckFailure(c->close(0), DI_E_INVALID_HANDLE, "null");
        /* The number looks like a pointer but came from no create call, so it has to be refused
           without being read as an address. */
        CheckFailure(c->close((void*)(uintptr_t)0x1234), DI_E_INVALID_HANDLE, "never made");
        CheckFailure(c->close(other), DI_E_WRONG_HANDLE_KIND, "another kind");
    }
    current = "handles_kept";
    /* A call on each object shows that the refused closes of the loop have not removed it. */
    Check(di_url_flags(url, &flags) == DI_OK, "the URL is still open");
    Check(di_event_set(event) == DI_OK, "the event is still open");
    di_url_close(url);
    di_event_close(event);
}

static void NothingLeft(void) {
    static const char* const exit0[] = {"exit", "0"};
    /* Taken before the rounds, so that what the program already holds does not count as a leak. */
    const size_t handles = di_open_handles();
    const size_t descriptors = OpenDescriptors();
    int round;
    current = "nothing_left_behind";
    /* The results inside are not checked, as other cases do that; here it matters what remains.
       Twenty rounds make a loss of one per round plain. */
    for (round = 0; round < 20; ++round) {
        di_regkey user = 0, key = 0;
        di_regkey_watch watch = 0;
        di_mutex m = 0;
        di_event e = 0;
        di_version v = 0;
        di_dll dll = 0;
        di_child child = 0;
        char* output = 0;
        int timedOut = 0;
        void* objects[1];
        di_regkey_root(DI_HKEY_CURRENT_USER, &user);
        di_regkey_create(user, TEST_KEY, DI_KEY_ALL_ACCESS, &key);
        di_regkey_watch_open(key, "", DI_REG_CHANGE_ALL, 1, 0, &watch);
        /* The watch is closed before its key, and both before the tree is deleted, so that no open
           handle refers to a deleted key. */
        di_regkey_watch_close(watch);
        di_regkey_close(key);
        di_regkey_delete_tree(user, TEST_KEY, 0);
        di_regkey_close(user);
        di_mutex_create(0, 1, 0, &m);
        di_mutex_close(m);
        di_event_create(0, 1, 1, &e);
        objects[0] = e;
        /* The index and the abandoned flag are both left out, which a wait allows. */
        di_wait_any(objects, 1, 0, 0, 0);
        di_event_close(e);
        di_version_open(0, &v);
        di_version_close(v);
        di_dll_load(DI_TEST_FIXTURE_LIBRARY, &dll);
        di_dll_close(dll);
        if (di_child_create(DI_TEST_PROCESS_PROBE, exit0, 2, &child) == DI_OK) {
            di_child_set_stream(child, DI_CHILD_OUTPUT, DI_STREAM_PIPE, 0);
            /* The block has to be freed only if the call succeeded. Its size is not wanted, so
               null is passed for it. */
            if (di_child_start(child) == DI_OK &&
                di_child_communicate(child, 0, 0, 20000, &output, 0, 0, 0, &timedOut) == DI_OK)
                di_free(output);
            di_child_close(child);
        }
    }
    Check(di_open_handles() == handles, "no handle of the table left");
    /* Compared with 0 and not with a start value, so a block that an earlier case forgot to free
       shows up here as well. */
    Check(di_open_blocks() == 0, "no block left");
    Check(OpenDescriptors() == descriptors, "no descriptor left");
}

int main(int argc, char** argv) {
    /* The modes of the second process come before any case. Without these exits the child would
       run the whole test and start children in its turn. */
    if (argc == 5 && Same(argv[1], "--partner"))
        return Partner(argv[2], argv[3], argv[4]);
    if (argc == 3 && Same(argv[1], "--writer"))
        return Writer(argv[2]);
    CommandLineSplit();
    CommandLineQuote();
    URLParse();
    URLResolveAndSet();
    Substitute();
    SystemTextsAndFiles();
    SystemAndModules();
    Registry();
    Sync();
    ChildEcho();
    ChildCommunicate();
    ChildSettingsAndLifetime();
    ChildFailures();
    RegistryWatch();
    WaitMixed();
    WaitLimitsAndBadInput();
    BadInput();
    Handles();
    /* Has to stay last, because its count of open blocks covers everything that ran before it. */
    NothingLeft();
    Out(failures == 0 ? "all cases passed\n" : "some cases failed\n");
    return failures;
}
