/* di.h: the C interface of the di library, for C programs, programs built
 * with other compilers (MSVC, clang for *-pc-windows-msvc) and other
 * languages (ctypes, C#, Rust, Go). It is C99, compiles as C and as C++,
 * and needs no <windows.h>. The functions are exported from di.dll beside
 * the C++ interface and run the same code.
 *
 * Calling convention: every function is __cdecl (DI_CALL), on i686 and
 * x86_64 alike (ctypes.CDLL, extern "C" in Rust, CallingConvention.Cdecl in
 * C#). MSVC programs link the import library di.lib, MinGW programs
 * libdi.dll.a.
 *
 * Statuses: every function but the few that say otherwise returns a
 * di_status, DI_OK (0) on success. Each call that returns a status also
 * records it for the calling thread: di_last_status, di_last_error (a short
 * English text, never null) and di_last_system_code (the Win32 error code
 * behind the failure, 0 when there is none). A success records DI_OK, an
 * empty text and 0. No C++ exception ever leaves a function of this header.
 *
 * Text: NUL-terminated, in the process's ANSI code page (UTF-8 for a
 * program with the UTF-8 manifest), as the C++ interface takes it. A text
 * argument holding bytes that are no text of that code page (invalid UTF-8,
 * a broken double-byte character) gives DI_E_INVALID_TEXT before anything
 * happens. Raw registry data is bytes and is not checked.
 *
 * Text results go one of two ways, said at each function:
 * - into the caller's buffer (buffer, size, needed): when the result and
 *   its NUL fit into size bytes it is written whole, else DI_E_BUFFER_TOO_SMALL
 *   and nothing but an empty text (when size > 0) is written. In both cases
 *   *needed (when needed is not null) receives the bytes the result takes,
 *   its NUL included, so a call with buffer NULL and size 0 asks for the
 *   size. A null buffer with a size above 0 is DI_E_INVALID_ARGUMENT;
 * - into a block the library allocates, released by di_free.
 * On failure out-parameters are left as they were, except *needed (see
 * above) and the empty text of a buffer.
 *
 * Handles: opaque values of a table inside the library. A handle that is
 * null, closed or never made gives DI_E_INVALID_HANDLE; one of another kind
 * (a di_mutex passed as a di_event) DI_E_WRONG_HANDLE_KIND. A handle may be
 * used from any thread, one call at a time; closing it while another thread
 * uses it lets that call finish first. Each kind has its own close function,
 * which returns DI_E_INVALID_HANDLE for a handle already closed.
 *
 * On POSIX systems: the functions are exported from libdi.so (or in
 * libdi.a) and run the same code over the POSIX side of the C++ classes;
 * DI_CALL is empty. Texts are UTF-8. di_last_system_code gives the Win32
 * code that the system's errno value stands for (ENOENT 2, EACCES 5, ...;
 * one without a counterpart as 0x20000000 | errno), so a caller sees the
 * numbers Windows gives for the same failure. Where a section differs it
 * says so.
 */
#ifndef DI_DI_H
#define DI_DI_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define DI_CALL __cdecl
#if defined(DI_STATIC)
#define DI_C_API
#elif defined(DI_BUILDING_DLL)
#define DI_C_API __declspec(dllexport)
#else
#define DI_C_API __declspec(dllimport)
#endif
#else
#define DI_CALL
#define DI_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Statuses and the thread's last error -------------------------------- */

/** The result of a call: DI_OK or one of the DI_E_ codes. */
typedef int di_status;

#define DI_OK 0
#define DI_E_INVALID_ARGUMENT 1     /**< a null pointer or a value out of range */
#define DI_E_BUFFER_TOO_SMALL 2     /**< the result did not fit; *needed says how much */
#define DI_E_INVALID_TEXT 3         /**< bytes that are no text of the code page */
#define DI_E_INVALID_HANDLE 4       /**< a null, closed or unknown handle */
#define DI_E_WRONG_HANDLE_KIND 5    /**< a handle of another kind */
#define DI_E_NO_MEMORY 6            /**< memory ran out (or a size past 4 GiB) */
#define DI_E_INDEX_OUT_OF_RANGE 7   /**< a position that names nothing */
#define DI_E_INVALID_COMMAND_LINE 8 /**< arguments no command line can carry */
#define DI_E_INVALID_URL 9          /**< a URL without protocol or host */
#define DI_E_NOT_RELATIVE 10        /**< a base added to a URL that is not relative */
#define DI_E_NOT_FOUND 11           /**< no such key, value, file, object or export */
#define DI_E_NO_MORE_ITEMS 12       /**< an enumeration past its last item */
#define DI_E_ACCESS_DENIED 13       /**< access refused */
#define DI_E_ALREADY_EXISTS 14      /**< a name taken where a new object was asked for */
#define DI_E_TIMEOUT 15             /**< the wait ended before the object was signalled */
#define DI_E_NOT_OWNER 16           /**< a mutex released by a thread that does not own it */
#define DI_E_LIMIT 17               /**< a semaphore released past its maximum */
#define DI_E_WRONG_TYPE 18          /**< a registry value of another type or size */
#define DI_E_HAS_SUBKEYS 19         /**< a key with subkeys given to di_regkey_delete_key */
#define DI_E_NO_VERSION_INFO 20     /**< a module without a version resource */
#define DI_E_READ_FAILED 21         /**< a resource or value that could not be read */
#define DI_E_LOAD_FAILED 22         /**< a library that could not be loaded */
#define DI_E_SYSTEM 23              /**< another failure of the system; see the code */
#define DI_E_INTERNAL 24            /**< a failure the library did not foresee */
#define DI_E_BAD_DIRECTORY 25       /**< a child's working directory that is no directory */
#define DI_E_START_FAILED 26        /**< the system refused to start a child */
#define DI_E_IO_FAILED 27           /**< a child's standard stream (pipe or file) failed */
#define DI_E_NOT_STARTED 28         /**< a child not yet started */
#define DI_E_ALREADY_STARTED 29     /**< a setting or a start after the child started */
#define DI_E_STILL_RUNNING 30       /**< the exit code of a child that runs */
#define DI_E_KILL_FAILED 31         /**< a child that could not be ended */
#define DI_E_TOO_MANY_OBJECTS 32    /**< a wait on more than the system takes at once */

/** The status of the calling thread's last call. */
DI_C_API di_status DI_CALL di_last_status(void);
/** The text of the calling thread's last call: "" after a success. Never
 * null; valid until the thread's next call of a function that returns a
 * status. */
DI_C_API const char* DI_CALL di_last_error(void);
/** The Win32 error code behind the calling thread's last failure; 0 when
 * none (also after a success). */
DI_C_API uint32_t DI_CALL di_last_system_code(void);
/** The fixed English name of status ("invalid handle"); "unknown status"
 * for a value not listed. Never null, never changes. */
DI_C_API const char* DI_CALL di_status_text(di_status status);

/** Releases a block this library allocated (the functions that do say so);
 * null does nothing. */
DI_C_API void DI_CALL di_free(void* block);

/** How many handles of any kind are open, and how many blocks for di_free
 * are not yet released, in the whole process: for callers' leak checks. */
DI_C_API size_t DI_CALL di_open_handles(void);
DI_C_API size_t DI_CALL di_open_blocks(void);

/* ---- Command lines ------------------------------------------------------- */

/** Splits line into arguments as DICommandLine reads one (argument 0 the
 * program; blanks separate outside double quotes, \" is a quote,
 * backslashes before a closing quote are kept as written, an empty last
 * argument is dropped); a null line splits the process's own command
 * line. *argv
 * receives one block (release it with di_free) holding *argc pointers to
 * the arguments, then a null pointer, then their texts. */
DI_C_API di_status DI_CALL di_cmdline_split(const char* line, char*** argv, size_t* argc);

/** The command line that gives a child exactly argc arguments argv
 * (argv[0] the program; a batch file is quoted for cmd.exe), into the
 * caller's buffer. DI_E_INVALID_COMMAND_LINE for an argument no line can
 * carry (a '"' in the program name; for a batch file '%', '!', '"' or a
 * control character, or a line past 8191 characters). argc 0 is
 * DI_E_INVALID_ARGUMENT. */
DI_C_API di_status DI_CALL di_cmdline_quote(const char* const* argv, size_t argc, char* buffer,
                                            size_t size, size_t* needed);

/* ---- URLs ---------------------------------------------------------------- */

/** A parsed URL. */
typedef struct di_url_s* di_url;

/** The components of a URL, in the order they appear. */
#define DI_URL_PROTOCOL 0
#define DI_URL_PROTOCOL_SEPARATOR 1
#define DI_URL_HOST 2
#define DI_URL_PORT_SEPARATOR 3
#define DI_URL_PORT 4
#define DI_URL_TAIL 5

/** Parses text (repairing what it cannot place, so every text parses) into
 * a new URL handle in *url. */
DI_C_API di_status DI_CALL di_url_parse(const char* text, di_url* url);
/** Closes the URL handle. */
DI_C_API di_status DI_CALL di_url_close(di_url url);
/** The URL's whole text as parsed and edited, into the caller's buffer;
 * never fails for a valid handle. */
DI_C_API di_status DI_CALL di_url_text(di_url url, char* buffer, size_t size, size_t* needed);
/** The rebuilt URL into the caller's buffer; DI_E_INVALID_URL unless it has
 * a protocol and a host. */
DI_C_API di_status DI_CALL di_url_rebuild(di_url url, char* buffer, size_t size, size_t* needed);
/** The text of one component (DI_URL_...), into the caller's buffer. */
DI_C_API di_status DI_CALL di_url_component(di_url url, int component, char* buffer, size_t size,
                                            size_t* needed);
/** Replaces the protocol, host, port or tail (DI_URL_PROTOCOL, _HOST,
 * _PORT, _TAIL) with text, as the C++ setters do; other components are
 * DI_E_INVALID_ARGUMENT. */
DI_C_API di_status DI_CALL di_url_set(di_url url, int component, const char* text);
/** Resolves the relative url against base (its protocol, host and port);
 * DI_E_NOT_RELATIVE unless url is relative and base is not, url
 * unchanged then. */
DI_C_API di_status DI_CALL di_url_resolve(di_url url, di_url base);
/** Into *flags: 1 complete (protocol and host), 2 relative (no host, no
 * port), 4 valid (not a protocol without a host). */
DI_C_API di_status DI_CALL di_url_flags(di_url url, int* flags);

#define DI_URL_COMPLETE 1
#define DI_URL_RELATIVE 2
#define DI_URL_VALID 4

/* ---- ${NAME} substitution ------------------------------------------------ */

/** text with each reference to one of the count variables (names[i] and
 * values[i]) replaced by its value, in one pass from left to right; other
 * text is kept as written. start, end and name are the patterns of the
 * reference's parts, each null for the default ("\${", "}" and
 * "[a-zA-Z_][a-zA-Z0-9_]*"). The result goes into a block released by
 * di_free, in *result. A later name equal to an earlier one sets its value. */
DI_C_API di_status DI_CALL di_subst(const char* text, const char* const* names,
                                    const char* const* values, size_t count, const char* start,
                                    const char* end, const char* name, char** result);

/* ---- System texts and the OS version ------------------------------------- */

/** The system's text for a Win32 error code, unchanged (its closing line
 * break kept), into the caller's buffer; DI_E_NOT_FOUND when the system
 * has none. On POSIX systems: the text (DINTErrorMessage.h) of the errno
 * value the code stands for (as di_last_system_code gives it; where
 * several do, EACCES for 5, EMFILE for 4, else the lowest), for example
 * "No such file or directory.\n" for 2. */
DI_C_API di_status DI_CALL di_system_error_text(uint32_t code, char* buffer, size_t size,
                                                size_t* needed);

/** The operating system's version, read once per process. */
typedef struct di_os_version_s {
    uint32_t major;    /**< 6 for Windows 7 */
    uint32_t minor;    /**< 1 for Windows 7 */
    uint32_t build;    /**< as the system reports it (the 95 family: other bits in the high word) */
    uint32_t platform; /**< DI_OS_OTHER, DI_OS_WIN32S, DI_OS_WIN95 or DI_OS_WINNT */
} di_os_version;

#define DI_OS_OTHER 0
#define DI_OS_WIN32S 1
#define DI_OS_WIN95 2
#define DI_OS_WINNT 3

/** The version into *version. On POSIX systems: the first three numbers
 * of the kernel's release (uname) and DI_OS_OTHER; the additional text is
 * the system's name, release and version. */
DI_C_API di_status DI_CALL di_os_version_get(di_os_version* version);
/** The system's additional text (on NT the service pack), into the caller's
 * buffer. */
DI_C_API di_status DI_CALL di_os_additional_info(char* buffer, size_t size, size_t* needed);

/* ---- Registry ------------------------------------------------------------ */

/** An open registry key. */
typedef struct di_regkey_s* di_regkey;

/* On POSIX systems the registry is DIRegKey's store (DIRegKey.h): the
 * per-user keys below $XDG_CONFIG_HOME (else ~/.config), the machine's in
 * $DI_REGISTRY_MACHINE_DIR, one store serving both views. */

/** The predefined roots of di_regkey_root. */
#define DI_HKEY_CLASSES_ROOT 0
#define DI_HKEY_CURRENT_CONFIG 1
#define DI_HKEY_CURRENT_USER 2
#define DI_HKEY_DYN_DATA 3
#define DI_HKEY_LOCAL_MACHINE 4
#define DI_HKEY_USERS 5

/** Access masks (the Win32 values); the view bits combine with any of them. */
#define DI_KEY_READ 0x20019u
#define DI_KEY_WRITE 0x20006u
#define DI_KEY_ALL_ACCESS 0xF003Fu
#define DI_KEY_WOW64_64KEY 0x0100u
#define DI_KEY_WOW64_32KEY 0x0200u

/** Value types (the Win32 values). */
#define DI_REG_NONE 0u
#define DI_REG_SZ 1u
#define DI_REG_EXPAND_SZ 2u
#define DI_REG_BINARY 3u
#define DI_REG_DWORD 4u
#define DI_REG_MULTI_SZ 7u
#define DI_REG_QWORD 11u

/** A handle on the predefined root (DI_HKEY_...) into *key. Closing it
 * never closes the root itself. */
DI_C_API di_status DI_CALL di_regkey_root(int root, di_regkey* key);
/** Opens subkey (a path below parent) with the access mask into *key.
 * DI_E_NOT_FOUND when it does not exist, DI_E_ACCESS_DENIED. */
DI_C_API di_status DI_CALL di_regkey_open(di_regkey parent, const char* subkey, uint32_t access,
                                          di_regkey* key);
/** Creates subkey below parent, or opens it when it exists, into *key. */
DI_C_API di_status DI_CALL di_regkey_create(di_regkey parent, const char* subkey, uint32_t access,
                                            di_regkey* key);
/** Closes the key handle (the key itself once no other handle shares it). */
DI_C_API di_status DI_CALL di_regkey_close(di_regkey key);

/** Writes value name ("" the default value): a REG_DWORD, a REG_QWORD, a
 * text (REG_EXPAND_SZ when expand is not 0, else REG_SZ), a REG_MULTI_SZ of
 * count items, or size raw bytes of any type. */
DI_C_API di_status DI_CALL di_regkey_set_dword(di_regkey key, const char* name, uint32_t value);
DI_C_API di_status DI_CALL di_regkey_set_qword(di_regkey key, const char* name, uint64_t value);
DI_C_API di_status DI_CALL di_regkey_set_string(di_regkey key, const char* name, const char* value,
                                                int expand);
DI_C_API di_status DI_CALL di_regkey_set_multi(di_regkey key, const char* name,
                                               const char* const* items, size_t count);
DI_C_API di_status DI_CALL di_regkey_set_raw(di_regkey key, const char* name, uint32_t type,
                                             const void* data, size_t size);

/** Reads value name: a REG_DWORD or REG_QWORD into *value (DI_E_WRONG_TYPE
 * for another type or size, DI_E_NOT_FOUND when missing). */
DI_C_API di_status DI_CALL di_regkey_get_dword(di_regkey key, const char* name, uint32_t* value);
DI_C_API di_status DI_CALL di_regkey_get_qword(di_regkey key, const char* name, uint64_t* value);
/** A REG_SZ or REG_EXPAND_SZ text (its %NAME% references expanded when
 * expand is not 0) into the caller's buffer; DI_E_WRONG_TYPE for another
 * type. */
DI_C_API di_status DI_CALL di_regkey_get_string(di_regkey key, const char* name, int expand,
                                                char* buffer, size_t size, size_t* needed);
/** A REG_MULTI_SZ into the caller's buffer: each item and its NUL, then one
 * more NUL (needed counts them all; an empty list is two NULs); items after
 * an empty one are dropped. */
DI_C_API di_status DI_CALL di_regkey_get_multi(di_regkey key, const char* name, char* buffer,
                                               size_t size, size_t* needed);
/** The raw bytes of value name into the caller's buffer (needed: their
 * count, no NUL added) and its type into *type (when type is not null, also
 * when the buffer is too small). */
DI_C_API di_status DI_CALL di_regkey_get_raw(di_regkey key, const char* name, uint32_t* type,
                                             void* buffer, size_t size, size_t* needed);

/** The name of the value (or subkey) at index into the caller's buffer, and
 * a value's type into *type (when not null); DI_E_NO_MORE_ITEMS past the
 * last. */
DI_C_API di_status DI_CALL di_regkey_enum_value(di_regkey key, uint32_t index, char* buffer,
                                                size_t size, size_t* needed, uint32_t* type);
DI_C_API di_status DI_CALL di_regkey_enum_subkey(di_regkey key, uint32_t index, char* buffer,
                                                 size_t size, size_t* needed);

/** Deletes value name; DI_E_NOT_FOUND when there is none. */
DI_C_API di_status DI_CALL di_regkey_delete_value(di_regkey key, const char* name);
/** Deletes subkey when it has no subkeys (else DI_E_HAS_SUBKEYS). */
DI_C_API di_status DI_CALL di_regkey_delete_key(di_regkey key, const char* subkey);
/** Deletes subkey with every key below it, in the view (DI_KEY_WOW64_32KEY,
 * DI_KEY_WOW64_64KEY or 0); a registry link is deleted, not followed. On
 * failure the text names the first key that could not be deleted; what was
 * deleted before it stays deleted. */
DI_C_API di_status DI_CALL di_regkey_delete_tree(di_regkey key, const char* subkey, uint32_t view);

/* ---- Named mutexes, semaphores and events --------------------------------- */

typedef struct di_mutex_s* di_mutex;
typedef struct di_semaphore_s* di_semaphore;
typedef struct di_event_s* di_event;

/* On POSIX systems the names are Windows' (one namespace for the three
 * kinds), mapped to files below /dev/shm as DIMutex.h says; a mutex whose
 * owning thread or process ended is abandoned, as on Windows. */

/** Waits without limit. */
#define DI_INFINITE 0xFFFFFFFFu

/** Creates a mutex of the name (unnamed when null) into *mutex, owned by
 * the calling thread when owned is not 0. With create_only not 0 a taken
 * name is DI_E_ALREADY_EXISTS; else the existing mutex is used (not owned). */
DI_C_API di_status DI_CALL di_mutex_create(const char* name, int owned, int create_only,
                                           di_mutex* mutex);
/** Opens the existing mutex of the name; DI_E_NOT_FOUND when there is none. */
DI_C_API di_status DI_CALL di_mutex_open(const char* name, di_mutex* mutex);
/** Takes the mutex, waiting at most timeout ms (DI_E_TIMEOUT). *abandoned
 * (when not null) becomes 1 when it was taken from an owner that ended
 * without releasing it, else 0; the mutex is then owned all the same. */
DI_C_API di_status DI_CALL di_mutex_lock(di_mutex mutex, uint32_t timeout, int* abandoned);
/** Releases the mutex; DI_E_NOT_OWNER when this thread does not own it. */
DI_C_API di_status DI_CALL di_mutex_unlock(di_mutex mutex);
/** Closes the handle without releasing (an owned mutex becomes abandoned). */
DI_C_API di_status DI_CALL di_mutex_close(di_mutex mutex);

/** Creates a semaphore of the name (unnamed when null) with the counts, or
 * opens the existing one of the name (whose own counts stand), into *sem.
 * DI_E_INVALID_ARGUMENT unless 0 < maximum and initial <= maximum. */
DI_C_API di_status DI_CALL di_semaphore_create(const char* name, uint32_t initial, uint32_t maximum,
                                               di_semaphore* sem);
/** Takes one unit, waiting at most timeout ms (DI_E_TIMEOUT). */
DI_C_API di_status DI_CALL di_semaphore_lock(di_semaphore sem, uint32_t timeout);
/** Gives one unit back; DI_E_LIMIT when that would pass the maximum. */
DI_C_API di_status DI_CALL di_semaphore_unlock(di_semaphore sem);
DI_C_API di_status DI_CALL di_semaphore_close(di_semaphore sem);

/** Creates a new event of the name (unnamed when null) into *event:
 * manual-reset when manual is not 0, set when set is not 0.
 * DI_E_ALREADY_EXISTS when the name is taken (the existing event is not
 * used). */
DI_C_API di_status DI_CALL di_event_create(const char* name, int manual, int set, di_event* event);
/** Opens the existing event of the name with full access; DI_E_NOT_FOUND. */
DI_C_API di_status DI_CALL di_event_open(const char* name, di_event* event);
DI_C_API di_status DI_CALL di_event_set(di_event event);
DI_C_API di_status DI_CALL di_event_reset(di_event event);
/** Waits at most timeout ms for the event (DI_E_TIMEOUT); a successful wait
 * resets an auto-reset event. */
DI_C_API di_status DI_CALL di_event_wait(di_event event, uint32_t timeout);
DI_C_API di_status DI_CALL di_event_close(di_event event);

/* ---- Temporary files and directories ------------------------------------- */

/** The temporary directory (with its trailing backslash), the current
 * directory, into the caller's buffer. On POSIX systems: $TMPDIR (else
 * /tmp) with its closing '/', as DIDirectory.h says. */
DI_C_API di_status DI_CALL di_temp_directory(char* buffer, size_t size, size_t* needed);
DI_C_API di_status DI_CALL di_current_directory(char* buffer, size_t size, size_t* needed);
/** A new unique file name in directory, into the caller's buffer. With keep
 * not 0 the new empty file stays; with 0 it is deleted again. A directory
 * that does not exist is DI_E_NOT_FOUND. With a buffer too small the name
 * is made (and with keep, the file) all the same and deleted again: ask
 * with a buffer of 260 bytes or more first. On POSIX systems: the name
 * is the directory, '/', "DI", eight hexadecimal digits and ".tmp", made
 * with mode 0600 (DITempFileName.h). */
DI_C_API di_status DI_CALL di_temp_file_name(const char* directory, int keep, char* buffer,
                                             size_t size, size_t* needed);

/* ---- Version resources --------------------------------------------------- */

typedef struct di_version_s* di_version;

/** The fixed part of a version resource. */
typedef struct di_version_fixed_s {
    uint16_t file[4];    /**< the file version, major, minor, release, build */
    uint16_t product[4]; /**< the product version */
    uint32_t flags;      /**< the flags the mask declares valid */
    uint32_t os;         /**< VOS_ values */
    uint32_t type;       /**< VFT_ values */
    uint32_t subtype;    /**< VFT2_ values */
} di_version_fixed;

/** Reads the version resource of the module file path (the running program
 * when null) into *version. DI_E_NOT_FOUND (no such file),
 * DI_E_NO_VERSION_INFO, DI_E_READ_FAILED (a resource that fails its checks).
 * On POSIX systems: a Windows module read from its file; null reads the
 * block that di_add_version_info (CMake) embedded in the program. */
DI_C_API di_status DI_CALL di_version_open(const char* path, di_version* version);
DI_C_API di_status DI_CALL di_version_close(di_version version);
/** The fixed part into *fixed. */
DI_C_API di_status DI_CALL di_version_fixed_get(di_version version, di_version_fixed* fixed);
/** The string item name of the table language/code_page (0x0409, 1200 for
 * US English in Unicode), into the caller's buffer; DI_E_NOT_FOUND. */
DI_C_API di_status DI_CALL di_version_item(di_version version, const char* name, uint32_t language,
                                           uint32_t code_page, char* buffer, size_t size,
                                           size_t* needed);
/** The index-th declared translation; DI_E_NO_MORE_ITEMS past the last. */
DI_C_API di_status DI_CALL di_version_translation(di_version version, uint32_t index,
                                                  uint32_t* language, uint32_t* code_page);

/* ---- Dynamic libraries --------------------------------------------------- */

typedef struct di_dll_s* di_dll;
/** An exported function's address; cast it to the function's own type. */
typedef void (*di_symbol)(void);

/** Loads the library path (a bare name is searched for) into *dll;
 * DI_E_LOAD_FAILED with the system's code. On POSIX systems: a shared
 * object (dlopen), the code the one LoadLibrary gives (126 for one that is
 * not there, 193 for a file that is no library; DIDLL.h). */
DI_C_API di_status DI_CALL di_dll_load(const char* path, di_dll* dll);
/** The address of the export name into *symbol; DI_E_NOT_FOUND. */
DI_C_API di_status DI_CALL di_dll_symbol(di_dll dll, const char* name, di_symbol* symbol);
/** Frees the library (once no other load holds it) and closes the handle. */
DI_C_API di_status DI_CALL di_dll_close(di_dll dll);

/* ---- Child processes ------------------------------------------------------ */

/** A child process: made with its program and arguments, set up, then
 * started, as DIChildProcess does it. The child reads back exactly the
 * arguments given (a batch file runs through cmd.exe with its quoting); a
 * program named without a directory is searched for in this program's
 * directory, the system directories and the PATH (never the current
 * directory; ".exe" is added when it has no extension); the child inherits
 * the handles of its standard streams only and runs in a job of its own,
 * so di_child_kill ends it with every process it started.
 * On POSIX systems, as DIChildProcess.h says: the child gets the arguments
 * as they are, a program without a '/' is searched on PATH, the child leads
 * a session of its own that di_child_kill ends, exit codes are 0 to 255
 * (1 after di_child_kill, 128 + N after signal N), di_child_set_no_window
 * changes nothing, and environment names are compared byte for byte. */
typedef struct di_child_s* di_child;

/** The standard streams of di_child_set_stream. */
#define DI_CHILD_INPUT 0
#define DI_CHILD_OUTPUT 1
#define DI_CHILD_ERROR 2

/** Where a standard stream of the child goes. */
#define DI_STREAM_INHERIT 0 /**< this process's own stream (the default) */
#define DI_STREAM_NULL 1    /**< the null device: reads end at once, writes vanish */
#define DI_STREAM_FILE 2    /**< a file: read for input, created or emptied for output */
#define DI_STREAM_PIPE 3    /**< a pipe to this process, for di_child_communicate */
#define DI_STREAM_MERGED 4  /**< the error stream only: where the output goes */

/** A child that will run program with the count arguments args (args[0]
 * is the first argument, not the program; args may be null when count is
 * 0), into *child. Starts nothing. */
DI_C_API di_status DI_CALL di_child_create(const char* program, const char* const* args,
                                           size_t count, di_child* child);
/** Closes the handle without waiting: a child still running goes on,
 * unless di_child_set_kill_on_close asked for its end. */
DI_C_API di_status DI_CALL di_child_close(di_child child);

/* The settings below are for di_child_start; once the child started they
 * give DI_E_ALREADY_STARTED and change nothing. */

/** The child's working directory; null or "" for this process's. Checked
 * by di_child_start (DI_E_BAD_DIRECTORY). */
DI_C_API di_status DI_CALL di_child_set_directory(di_child child, const char* directory);
/** Sets name to value in the child's environment (a copy of this
 * process's, made at the first change; names compared without case); a
 * null value removes name. DI_E_INVALID_ARGUMENT for an empty name or one
 * holding '='. */
DI_C_API di_status DI_CALL di_child_set_env(di_child child, const char* name, const char* value);
/** Empties the child's environment; di_child_set_env may then add to it. */
DI_C_API di_status DI_CALL di_child_clear_env(di_child child);
/** Where stream (DI_CHILD_...) goes (DI_STREAM_...); path names the file of
 * DI_STREAM_FILE and is not read otherwise (it may be null then).
 * DI_E_INVALID_ARGUMENT for an unknown stream or mode, DI_STREAM_MERGED for
 * another stream than the error, or a file without a path. */
DI_C_API di_status DI_CALL di_child_set_stream(di_child child, int stream, int mode,
                                               const char* path);
/** With on not 0 the child and every process it started end when the
 * handle is closed or this process ends; with 0 (the default) they go on. */
DI_C_API di_status DI_CALL di_child_set_kill_on_close(di_child child, int on);
/** With on not 0 a console child gets no console window; with 0 it gets
 * one when this process has no console to share. Without a call: no
 * window when this process has no console. */
DI_C_API di_status DI_CALL di_child_set_no_window(di_child child, int on);

/** Starts the child. DI_E_NOT_FOUND (no such program), DI_E_ACCESS_DENIED,
 * DI_E_INVALID_COMMAND_LINE (an argument no command line can carry, or a
 * line past the system's 32,767 UTF-16 units or cmd.exe's 8191),
 * DI_E_BAD_DIRECTORY, DI_E_IO_FAILED (a stream's pipe or file could not be
 * made), DI_E_START_FAILED (another refusal), DI_E_ALREADY_STARTED; the
 * system's code with them. After a failure nothing runs and nothing is
 * held, and di_child_start may be called again. */
DI_C_API di_status DI_CALL di_child_start(di_child child);
/** The child's process id into *id; DI_E_NOT_STARTED before the start. */
DI_C_API di_status DI_CALL di_child_id(di_child child, uint32_t* id);
/** Waits at most timeout ms for the child to end: DI_OK once it ended (at
 * once when it had), DI_E_TIMEOUT while it runs, DI_E_NOT_STARTED. */
DI_C_API di_status DI_CALL di_child_wait(di_child child, uint32_t timeout);
/** The child's exit code into *code, any value (259 too);
 * DI_E_STILL_RUNNING while it runs, DI_E_NOT_STARTED. */
DI_C_API di_status DI_CALL di_child_exit_code(di_child child, uint32_t* code);
/** Ends the child and every process it started (exit code 1) without
 * waiting: di_child_wait then sees the end. DI_E_KILL_FAILED with the
 * system's code, DI_E_NOT_STARTED. */
DI_C_API di_status DI_CALL di_child_kill(di_child child);
/** Writes the input_size bytes of input (null when input_size is 0) to the
 * child's standard input when it is a pipe and closes it, reads the output
 * and error that are pipes to their end, and waits for the child, all
 * within timeout ms. *timed_out becomes 0 when the child ended, 1 when time
 * ran out: the child and its processes are then ended and the outputs hold
 * what came before. *output and *error (each pointer may be null when the
 * stream is not wanted) receive blocks released by di_free, holding the
 * bytes read and a NUL after them; *output_size and *error_size (when not
 * null) their count, the NUL not counted (the bytes may hold NULs). An
 * output that is no pipe gives an empty block. An output ends when every
 * process holding its pipe closed it: a grandchild that inherited it keeps
 * it open until it ends or time runs out. DI_E_NOT_STARTED, DI_E_IO_FAILED
 * with the system's code; after a failure no block is given out. */
DI_C_API di_status DI_CALL di_child_communicate(di_child child, const void* input,
                                                size_t input_size, uint32_t timeout, char** output,
                                                size_t* output_size, char** error,
                                                size_t* error_size, int* timed_out);

/* ---- Registry watches ------------------------------------------------------ */

/** A watch on one registry key, and optionally every key below it, for the
 * kinds of change named, as DIRegKeyWatch does it. A wait that reports a
 * change arms the watch again before it returns, so a change made while
 * the caller reads the key is reported by the next wait; changes may be
 * coalesced, never missed. A watched key that is deleted is reported as
 * deleted by every wait from then on, also when a key of its path is made
 * again, until di_regkey_watch_reopen. */
typedef struct di_regkey_watch_s* di_regkey_watch;

/** The kinds of change, combined with |: the system's REG_NOTIFY_CHANGE_
 * values. */
#define DI_REG_CHANGE_SUBKEYS 0x1u    /**< a subkey added or removed */
#define DI_REG_CHANGE_ATTRIBUTES 0x2u /**< a key's attributes */
#define DI_REG_CHANGE_VALUES 0x4u     /**< a value written or deleted */
#define DI_REG_CHANGE_SECURITY 0x8u   /**< a key's security descriptor */
#define DI_REG_CHANGE_ALL 0xFu

/** What di_regkey_watch_wait and di_regkey_watch_reopen put in *outcome. */
#define DI_WATCH_CHANGED 1 /**< the key (or its tree) changed; armed again */
#define DI_WATCH_DELETED 2 /**< the key was deleted; no longer armed */

/** Watches subkey (a path below key; "" for key itself), and with tree not
 * 0 every key below it, for the changes (DI_REG_CHANGE_..., at least one)
 * in the registry view (0, DI_KEY_WOW64_32KEY or DI_KEY_WOW64_64KEY), armed
 * at once, into *watch. The key is opened with notify and query access;
 * the key handle given may be closed afterwards. DI_E_NOT_FOUND (no such
 * key), DI_E_ACCESS_DENIED, DI_E_INVALID_ARGUMENT (no change or an unknown
 * one, another view). */
DI_C_API di_status DI_CALL di_regkey_watch_open(di_regkey key, const char* subkey, uint32_t changes,
                                                int tree, uint32_t view, di_regkey_watch* watch);
/** Waits at most timeout ms for a change since the watch was armed or last
 * reported: DI_OK with *outcome DI_WATCH_CHANGED or DI_WATCH_DELETED (at
 * once, every time, once the key was found deleted), DI_E_TIMEOUT when
 * nothing changed (*outcome unchanged). Another failure (DI_E_SYSTEM with
 * the system's status) leaves the change pending for the next wait. */
DI_C_API di_status DI_CALL di_regkey_watch_wait(di_regkey_watch watch, uint32_t timeout,
                                                int* outcome);
/** Opens the key's path again and arms the watch on it: *outcome
 * DI_WATCH_CHANGED when the key exists (its changes are now reported),
 * DI_WATCH_DELETED when it does not (nothing changes). Another failure
 * leaves the watch as it was. */
DI_C_API di_status DI_CALL di_regkey_watch_reopen(di_regkey_watch watch, int* outcome);
/** Into *deleted: 1 once the watched key was found deleted (until a
 * reopen finds it), else 0; for a watch that ended di_wait_any. */
DI_C_API di_status DI_CALL di_regkey_watch_deleted(di_regkey_watch watch, int* deleted);
DI_C_API di_status DI_CALL di_regkey_watch_close(di_regkey_watch watch);

/* ---- Waits on several objects ---------------------------------------------- */

/* On POSIX systems the objects are the library's own (a child is a pidfd:
 * where the kernel has no pidfd_open, a started child in the array gives
 * DI_E_SYSTEM). */

/** The most objects one wait takes: the system's limit of handles. */
#define DI_WAIT_MAXIMUM 64

/** Waits at most timeout ms until one of the count objects is signalled;
 * the first signalled in the array's order wins. objects holds handles of
 * the waitable kinds, cast to void*: di_mutex (taken and owned by the
 * calling thread, as after di_mutex_lock), di_semaphore (one unit taken),
 * di_event (an auto-reset one is reset), di_child (signalled once it
 * ended), di_regkey_watch (armed again, or found deleted: see
 * di_regkey_watch_deleted; a deleted key's watch stays signalled). *index
 * receives the position of the object that ended the wait and *abandoned 1
 * when it is a mutex whose owner ended without releasing it (it is owned
 * now), else 0 (each pointer may be null). DI_E_TIMEOUT when the time
 * passed first. DI_E_INVALID_ARGUMENT for a null array or count 0,
 * DI_E_TOO_MANY_OBJECTS past DI_WAIT_MAXIMUM handles (a watch whose key lies
 * below the key given takes two here), DI_E_INVALID_HANDLE and
 * DI_E_WRONG_HANDLE_KIND for an object of no waitable kind (the text gives
 * its position), DI_E_NOT_STARTED for a child not yet started. */
DI_C_API di_status DI_CALL di_wait_any(void* const* objects, size_t count, uint32_t timeout,
                                       size_t* index, int* abandoned);
/** Waits at most timeout ms until all count objects are signalled at
 * once, and takes them all together (a watch counts its key's own changes
 * only). The system says that a mutex among them was abandoned, not which:
 * *abandoned (when not null) becomes 1 then, else 0; every mutex of the
 * array is owned by the calling thread either way. DI_E_TIMEOUT and the
 * failures as di_wait_any. */
DI_C_API di_status DI_CALL di_wait_all(void* const* objects, size_t count, uint32_t timeout,
                                       int* abandoned);

#ifdef __cplusplus
}
#endif

#endif /* DI_DI_H */
