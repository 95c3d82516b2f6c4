/* The C interface's cases that are the same on every system: the test
 * framework (Check and its helpers), command lines, URLs, substitution,
 * the limits and bad input of the waits, and bad input at the boundary.
 * Plain C99 on di.h alone, so that it builds into the Windows programs
 * (with or without a C runtime) and the POSIX one; each program gives Out
 * and CodePageIsUtf8. */
#include "capi/CApiCases.h"

int failures;
const char* current;

size_t Length(const char* s) {
    size_t n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

int Same(const char* a, const char* b) {
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return *a == *b;
}

int StartsWith(const char* s, const char* prefix) {
    while (*prefix != '\0')
        if (*s++ != *prefix++)
            return 0;
    return 1;
}

void OutNumber(unsigned long value) {
    char digits[16];
    int i = 15;
    digits[i] = '\0';
    do {
        digits[--i] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0 && i > 0);
    Out(digits + i);
}

/* Records a failure of the current case with the thread's last error. */
int Check(int condition, const char* what) {
    if (condition)
        return 1;
    ++failures;
    Out("FAIL ");
    Out(current);
    Out(": ");
    Out(what);
    Out(" (last status ");
    OutNumber((unsigned long)di_last_status());
    Out(", \"");
    Out(di_last_error());
    Out("\")\n");
    return 0;
}

/* A failure must come with its status recorded and a text. */
void CheckFailure(di_status got, di_status expected, const char* what) {
    if (Check(got == expected, what))
        Check(di_last_status() == expected && di_last_error()[0] != '\0', what);
}

/* ---- Command lines --------------------------------------------------------- */

struct SplitCase {
    const char* name;
    const char* line;
    size_t argc;
    const char* argv[4];
};

static const struct SplitCase splitCases[] = {
    {"plain", "prog a b", 3, {"prog", "a", "b"}},
    {"quoted_blank", "prog \"two words\" x", 3, {"prog", "two words", "x"}},
    {"escaped_quote", "prog \"say \\\"hi\\\"\"", 2, {"prog", "say \"hi\""}},
    {"backslashes_kept_before_quote", "prog \"C:\\dir\\\\\"", 2, {"prog", "C:\\dir\\\\"}},
    {"empty_argument", "prog \"\" x", 3, {"prog", "", "x"}},
    {"empty_last_argument_dropped", "prog x \"\"", 2, {"prog", "x"}},
    {"utf8_argument", "prog \xC3\xA9t\xC3\xA9", 2, {"prog", "\xC3\xA9t\xC3\xA9"}},
};

void CommandLineSplit(void) {
    size_t i, k;
    for (i = 0; i < sizeof splitCases / sizeof splitCases[0]; ++i) {
        const struct SplitCase* c = &splitCases[i];
        char** argv = 0;
        size_t argc = 0;
        current = c->name;
        if (!Check(di_cmdline_split(c->line, &argv, &argc) == DI_OK, "split"))
            continue;
        Check(argc == c->argc, "argument count");
        for (k = 0; k < argc && k < c->argc; ++k)
            Check(Same(argv[k], c->argv[k]), "argument text");
        Check(argv[argc] == 0, "null after the last argument");
        di_free(argv);
    }
}

struct QuoteCase {
    const char* name;
    size_t argc;
    const char* argv[4];
    di_status status;
    const char* line;
    int splitsBack; /* di_cmdline_split gives the arguments back */
};

static const struct QuoteCase quoteCases[] = {
    {"program_and_blank",
     2,
     {"C:\\t\\prog.exe", "two words"},
     DI_OK,
     "C:\\t\\prog.exe \"two words\"",
     1},
    {"quote_escaped", 2, {"prog", "say \"hi\""}, DI_OK, "prog \"say \\\"hi\\\"\"", 1},
    {"trailing_backslash", 2, {"prog", "C:\\My Files\\"}, DI_OK, "prog \"C:\\My Files\\\\\"", 0},
    {"empty_argument", 2, {"prog", ""}, DI_OK, "prog \"\"", 0},
    {"batch_file_quoted", 2, {"C:\\t\\run.bat", "a&b"}, DI_OK, "C:\\t\\run.bat \"a&b\"", 0},
    {"batch_percent_refused", 2, {"C:\\t\\run.bat", "100%"}, DI_E_INVALID_COMMAND_LINE, 0, 0},
    {"quote_in_program_refused", 1, {"pro\"g"}, DI_E_INVALID_COMMAND_LINE, 0, 0},
};

void CommandLineQuote(void) {
    size_t i;
    for (i = 0; i < sizeof quoteCases / sizeof quoteCases[0]; ++i) {
        const struct QuoteCase* c = &quoteCases[i];
        char line[128];
        size_t needed = 0;
        di_status s;
        current = c->name;
        s = di_cmdline_quote(c->argv, c->argc, line, sizeof line, &needed);
        if (c->status != DI_OK) {
            CheckFailure(s, c->status, "refused");
            continue;
        }
        if (Check(s == DI_OK, "quoted")) {
            Check(Same(line, c->line), "line text");
            Check(needed == Length(c->line) + 1, "needed counts the NUL");
            /* The quoted line splits back into the same arguments. */
            if (c->splitsBack) {
                char** argv = 0;
                size_t argc = 0, k;
                if (Check(di_cmdline_split(line, &argv, &argc) == DI_OK, "split back")) {
                    Check(argc == c->argc, "split back count");
                    for (k = 0; k < argc && k < c->argc; ++k)
                        Check(Same(argv[k], c->argv[k]), "split back text");
                    di_free(argv);
                }
            }
        }
    }
}

/* ---- URLs ---------------------------------------------------------------- */

struct URLCase {
    const char* name;
    const char* text;
    const char* host;
    const char* rebuilt; /* null: di_url_rebuild refuses (DI_E_INVALID_URL) */
    int flags;
};

static const struct URLCase urlCases[] = {
    {"complete", "http://www.example.com:8080/a/b.html", "www.example.com",
     "http://www.example.com:8080/a/b.html", DI_URL_COMPLETE | DI_URL_VALID},
    {"query_gets_slash", "http://h?q", "h", "http://h/?q", DI_URL_COMPLETE | DI_URL_VALID},
    {"user_info_not_host", "http://trusted.example:x@evil.example/", "evil.example",
     "http://trusted.example:x@evil.example/", DI_URL_COMPLETE | DI_URL_VALID},
    {"colon_without_port_dropped", "http://h:/x", "h", "http://h/x",
     DI_URL_COMPLETE | DI_URL_VALID},
    {"relative_path", "/images/logo.png", "", 0, DI_URL_RELATIVE | DI_URL_VALID},
    {"protocol_without_host", "http://", "", 0, DI_URL_RELATIVE},
};

void URLParse(void) {
    size_t i;
    for (i = 0; i < sizeof urlCases / sizeof urlCases[0]; ++i) {
        const struct URLCase* c = &urlCases[i];
        di_url url = 0;
        char text[128];
        int flags = -1;
        current = c->name;
        if (!Check(di_url_parse(c->text, &url) == DI_OK, "parse"))
            continue;
        if (Check(di_url_component(url, DI_URL_HOST, text, sizeof text, 0) == DI_OK, "host"))
            Check(Same(text, c->host), "host text");
        if (c->rebuilt != 0) {
            if (Check(di_url_rebuild(url, text, sizeof text, 0) == DI_OK, "rebuild"))
                Check(Same(text, c->rebuilt), "rebuilt text");
        } else {
            CheckFailure(di_url_rebuild(url, text, sizeof text, 0), DI_E_INVALID_URL,
                         "rebuild refused");
        }
        if (Check(di_url_flags(url, &flags) == DI_OK, "flags"))
            Check(flags == c->flags, "flag bits");
        Check(di_url_close(url) == DI_OK, "close");
    }
}

void URLResolveAndSet(void) {
    di_url base = 0, url = 0;
    char text[128];
    current = "url_resolve";
    if (!Check(di_url_parse("http://www.example.com:8080/docs/", &base) == DI_OK, "base"))
        return;
    if (Check(di_url_parse("/images/logo.png", &url) == DI_OK, "relative")) {
        if (Check(di_url_resolve(url, base) == DI_OK, "resolve") &&
            Check(di_url_rebuild(url, text, sizeof text, 0) == DI_OK, "rebuild"))
            Check(Same(text, "http://www.example.com:8080/images/logo.png"), "resolved text");
        /* Now complete: a second base is refused and changes nothing. */
        CheckFailure(di_url_resolve(url, base), DI_E_NOT_RELATIVE, "second resolve");
        current = "url_set";
        Check(di_url_set(url, DI_URL_HOST, "other.example") == DI_OK, "set host");
        Check(di_url_set(url, DI_URL_PORT, "") == DI_OK, "set port");
        Check(di_url_set(url, DI_URL_TAIL, "x/y") == DI_OK, "set tail");
        if (Check(di_url_rebuild(url, text, sizeof text, 0) == DI_OK, "rebuild"))
            Check(Same(text, "http://other.example/x/y/"), "edited text");
        CheckFailure(di_url_set(url, DI_URL_PORT_SEPARATOR, ":"), DI_E_INVALID_ARGUMENT,
                     "separator not settable");
        di_url_close(url);
    }
    di_url_close(base);
}

/* ---- Substitution ---------------------------------------------------------- */

struct SubstCase {
    const char* name;
    const char* text;
    const char* start;
    const char* end;
    const char* result;
};

const char* const substNames[] = {"USER", "HOME", "B"};
const char* const substValues[] = {"ann", "C:\\Users\\ann", "x"};

static const struct SubstCase substCases[] = {
    {"known_and_unknown", "Hello ${USER}, ${unknown} stays", 0, 0, "Hello ann, ${unknown} stays"},
    {"value_not_rescanned", "${HOME}\\bin", 0, 0, "C:\\Users\\ann\\bin"},
    {"innermost_of_nested", "${A${B}}", 0, 0, "${Ax}"},
    {"malformed_kept", "${USER", 0, 0, "${USER"},
    {"own_delimiters", "%USER% and ${USER}", "%", "%", "ann and ${USER}"},
};

void Substitute(void) {
    size_t i;
    for (i = 0; i < sizeof substCases / sizeof substCases[0]; ++i) {
        const struct SubstCase* c = &substCases[i];
        char* result = 0;
        current = c->name;
        if (Check(di_subst(c->text, substNames, substValues, 3, c->start, c->end, 0, &result) ==
                      DI_OK,
                  "substitute")) {
            Check(Same(result, c->result), "result text");
            di_free(result);
        }
    }
}

void WaitLimitsAndBadInput(void) {
    di_event events[DI_WAIT_MAXIMUM + 1];
    void* objects[DI_WAIT_MAXIMUM + 1];
    di_url url = 0;
    di_regkey user = 0;
    di_event closed = 0;
    size_t i, index = 0, made = 0;
    int abandoned = 0;

    current = "wait_limit";
    for (; made < DI_WAIT_MAXIMUM + 1; ++made) {
        if (!Check(di_event_create(0, 1, 0, &events[made]) == DI_OK, "event"))
            break;
        objects[made] = events[made];
    }
    if (made == DI_WAIT_MAXIMUM + 1) {
        Check(di_event_set(events[DI_WAIT_MAXIMUM - 1]) == DI_OK, "set the 64th");
        if (Check(di_wait_any(objects, DI_WAIT_MAXIMUM, 10000, &index, 0) == DI_OK, "64 objects"))
            Check(index == DI_WAIT_MAXIMUM - 1, "the 64th");
        CheckFailure(di_wait_any(objects, DI_WAIT_MAXIMUM + 1, 0, &index, 0), DI_E_TOO_MANY_OBJECTS,
                     "65 objects");
        CheckFailure(di_wait_all(objects, DI_WAIT_MAXIMUM + 1, 0, &abandoned),
                     DI_E_TOO_MANY_OBJECTS, "65 objects, all");
        CheckFailure(di_wait_any(objects, (size_t)-1, 0, &index, 0), DI_E_TOO_MANY_OBJECTS,
                     "a count of no array");
    }

    current = "wait_bad_input";
    CheckFailure(di_wait_any(0, 1, 0, &index, 0), DI_E_INVALID_ARGUMENT, "null array");
    CheckFailure(di_wait_all(0, 1, 0, 0), DI_E_INVALID_ARGUMENT, "null array, all");
    CheckFailure(di_wait_any(objects, 0, 0, &index, 0), DI_E_INVALID_ARGUMENT, "count 0");
    if (made > 2 && Check(di_event_create(0, 1, 1, &closed) == DI_OK, "event")) {
        di_event_close(closed);
        objects[1] = closed;
        CheckFailure(di_wait_any(objects, 2, 0, &index, 0), DI_E_INVALID_HANDLE, "closed");
        objects[1] = 0;
        CheckFailure(di_wait_all(objects, 2, 0, 0), DI_E_INVALID_HANDLE, "null handle");
        if (Check(di_url_parse("http://h/", &url) == DI_OK, "URL")) {
            objects[1] = url;
            CheckFailure(di_wait_any(objects, 2, 0, &index, 0), DI_E_WRONG_HANDLE_KIND, "URL");
            di_url_close(url);
        }
        if (Check(di_regkey_root(DI_HKEY_CURRENT_USER, &user) == DI_OK, "key")) {
            objects[1] = user;
            CheckFailure(di_wait_all(objects, 2, 0, 0), DI_E_WRONG_HANDLE_KIND, "registry key");
            di_regkey_close(user);
        }
    }
    for (i = 0; i < made; ++i)
        di_event_close(events[i]);
}

/* ---- Bad input at the boundary ------------------------------------------------- */

void BadInput(void) {
    char text[8];
    size_t needed = 0;
    char** argv = 0;
    size_t argc = 0;
    di_url url = 0, closed = 0;
    di_mutex m = 0;
    di_regkey key = 0;
    char* result = 0;
    int flags = 0;
    static const char* const one[] = {"prog", "an argument too long for eight bytes"};
    static const char* const badText[] = {"prog", "\xC3\x28"};

    current = "null_pointers";
    CheckFailure(di_cmdline_split("a", 0, &argc), DI_E_INVALID_ARGUMENT, "argv");
    CheckFailure(di_cmdline_quote(0, 1, text, sizeof text, 0), DI_E_INVALID_ARGUMENT, "quote");
    CheckFailure(di_url_parse(0, &url), DI_E_INVALID_ARGUMENT, "URL text");
    CheckFailure(di_subst("x", 0, 0, 1, 0, 0, 0, &result), DI_E_INVALID_ARGUMENT, "names");
    CheckFailure(di_os_version_get(0), DI_E_INVALID_ARGUMENT, "version");
    CheckFailure(di_os_additional_info(0, 4, &needed), DI_E_INVALID_ARGUMENT,
                 "null buffer, size 4");

    current = "buffers";
    CheckFailure(di_cmdline_quote(one, 2, text, sizeof text, &needed), DI_E_BUFFER_TOO_SMALL,
                 "too small");
    Check(needed == Length("prog \"an argument too long for eight bytes\"") + 1, "needed");
    Check(text[0] == '\0', "empty text in a small buffer");
    CheckFailure(di_cmdline_quote(one, 2, 0, 0, &needed), DI_E_BUFFER_TOO_SMALL, "size 0");
    Check(needed == Length("prog \"an argument too long for eight bytes\"") + 1, "size asked");
    CheckFailure(di_cmdline_quote(one, 0, text, sizeof text, 0), DI_E_INVALID_ARGUMENT, "argc 0");

    current = "invalid_utf8";
    if (Check(CodePageIsUtf8(), "the program runs under UTF-8")) {
        CheckFailure(di_cmdline_split("prog \xC3\x28", &argv, &argc), DI_E_INVALID_TEXT, "split");
        CheckFailure(di_cmdline_quote(badText, 2, text, sizeof text, 0), DI_E_INVALID_TEXT,
                     "quote");
        CheckFailure(di_url_parse("http://h\xE2\x82/", &url), DI_E_INVALID_TEXT, "cut char");
        CheckFailure(di_subst("\xFF", 0, 0, 0, 0, 0, 0, &result), DI_E_INVALID_TEXT, "subst");
        CheckFailure(di_mutex_create("\xED\xA0\x80", 0, 0, &m), DI_E_INVALID_TEXT, "surrogate");
        if (Check(di_regkey_root(DI_HKEY_CURRENT_USER, &key) == DI_OK, "root")) {
            di_regkey sub = 0;
            CheckFailure(di_regkey_open(key, "Software\\\xC0\xAF", DI_KEY_READ, &sub),
                         DI_E_INVALID_TEXT, "overlong form");
        }
        di_regkey_close(key);
    }

    current = "handles";
    CheckFailure(di_url_close(0), DI_E_INVALID_HANDLE, "null handle");
    CheckFailure(di_url_close((di_url)(uintptr_t)0x1234), DI_E_INVALID_HANDLE, "never made");
    if (Check(di_url_parse("http://h/", &closed) == DI_OK, "parse")) {
        Check(di_url_close(closed) == DI_OK, "close");
        CheckFailure(di_url_close(closed), DI_E_INVALID_HANDLE, "closed twice");
        CheckFailure(di_url_text(closed, text, sizeof text, 0), DI_E_INVALID_HANDLE, "used after");
    }
    if (Check(di_url_parse("http://h/", &url) == DI_OK, "parse")) {
        CheckFailure(di_mutex_lock((di_mutex)url, 0, 0), DI_E_WRONG_HANDLE_KIND, "URL as mutex");
        CheckFailure(di_regkey_close((di_regkey)url), DI_E_WRONG_HANDLE_KIND, "URL as key");
        Check(di_url_flags(url, &flags) == DI_OK, "still open after wrong kinds");
        di_url_close(url);
    }

    current = "success_clears";
    Check(di_url_parse("x", &url) == DI_OK, "parse");
    Check(di_last_status() == DI_OK && di_last_error()[0] == '\0' && di_last_system_code() == 0,
          "cleared record");
    di_url_close(url);
    Check(Same(di_status_text(DI_E_WRONG_HANDLE_KIND), "wrong handle kind"), "status text");
    Check(Same(di_status_text(-1), "unknown status"), "unknown status");
    Check(Same(di_status_text(DI_E_TOO_MANY_OBJECTS), "too many objects"), "the last status");
    Check(Same(di_status_text(DI_E_TOO_MANY_OBJECTS + 1), "unknown status"), "past the last");
}
