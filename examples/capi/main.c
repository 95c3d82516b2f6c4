/* The C interface from a C program: split and quote a command line,
 * resolve a URL, substitute ${NAME} references, and read a result of any
 * length with the caller's-buffer protocol (ask for the size, then read).
 * Every call returns a status; on failure di_last_error() says why. */
#include "di/di.h"

#include <stdio.h>
#include <stdlib.h>

/* Prints the failure of a call and ends the program. */
static void Require(di_status status, const char* what) {
    if (status == DI_OK)
        return;
    fprintf(stderr, "%s: %s (%s, system code %lu)\n", what, di_last_error(), di_status_text(status),
            (unsigned long)di_last_system_code());
    exit(1);
}

/* The URL's rebuilt text in a block of its own size, released with free. */
static char* Rebuilt(di_url url) {
    size_t needed = 0;
    char* text;
    if (di_url_rebuild(url, NULL, 0, &needed) != DI_E_BUFFER_TOO_SMALL)
        Require(di_last_status(), "di_url_rebuild");
    text = malloc(needed);
    if (text == NULL)
        exit(1);
    Require(di_url_rebuild(url, text, needed, NULL), "di_url_rebuild");
    return text;
}

int main(void) {
    const char* child[] = {"C:\\Tools\\report.exe", "two words", "say \"hi\""};
    const char* names[] = {"USER"};
    const char* values[] = {"ann"};
    char line[256];
    char** argv = NULL;
    size_t argc = 0, i;
    di_url base = NULL, url = NULL;
    char* text = NULL;

    /* A command line that gives the child exactly these arguments. */
    Require(di_cmdline_quote(child, 3, line, sizeof line, NULL), "di_cmdline_quote");
    printf("child line: %s\n", line);
    Require(di_cmdline_split(line, &argv, &argc), "di_cmdline_split");
    for (i = 0; i < argc; ++i)
        printf("argument %u: [%s]\n", (unsigned)i, argv[i]);
    di_free(argv);

    /* A relative URL resolved against a base. */
    Require(di_url_parse("http://www.example.com:8080/docs/", &base), "di_url_parse");
    Require(di_url_parse("/images/logo.png", &url), "di_url_parse");
    Require(di_url_resolve(url, base), "di_url_resolve");
    text = Rebuilt(url);
    printf("resolved: %s\n", text);
    free(text);
    di_url_close(url);
    di_url_close(base);

    /* Substitution into a block the library allocates. */
    Require(di_subst("Hello ${USER}, ${unknown} stays", names, values, 1, NULL, NULL, NULL, &text),
            "di_subst");
    printf("%s\n", text);
    di_free(text);

    /* A failure: a status, a text and the system's code. */
    if (di_url_close(url) != DI_OK)
        printf("closed twice: %s\n", di_status_text(di_last_status()));
    return 0;
}
