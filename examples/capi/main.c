/* The C interface from a C program: split and quote a command line,
 * resolve a URL, substitute ${NAME} references, read a result of any
 * length with the caller's-buffer protocol (ask for the size, then read),
 * run a child (this program again, started with --echo) over pipes and
 * wait on it beside an event. Every call returns a status; on failure
 * di_last_error() says why. */
#include "di/di.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

/* The child's side: copies its input to its output. */
static int Echo(void) {
    int c;
    while ((c = getchar()) != EOF)
        putchar(c);
    return 0;
}

/* Runs this program as a child that echoes its input, then waits for the
 * child or a stop event, whichever comes first. */
static void RunChild(const char* self) {
    const char* args[] = {"--echo"};
    di_child echo = NULL;
    di_event stop = NULL;
    void* objects[2];
    char* output = NULL;
    size_t size = 0, which = 0;
    int timedOut = 0;
    uint32_t code = 0;

    Require(di_child_create(self, args, 1, &echo), "di_child_create");
    Require(di_child_set_stream(echo, DI_CHILD_INPUT, DI_STREAM_PIPE, NULL), "di_child_set_stream");
    Require(di_child_set_stream(echo, DI_CHILD_OUTPUT, DI_STREAM_PIPE, NULL),
            "di_child_set_stream");
    Require(di_child_start(echo), "di_child_start");
    Require(di_child_communicate(echo, "hello", 5, 10000, &output, &size, NULL, NULL, &timedOut),
            "di_child_communicate");
    printf("child's output: %s (%u bytes, timed out: %s)\n", output, (unsigned)size,
           timedOut ? "yes" : "no");
    di_free(output);

    Require(di_event_create(NULL, 1, 0, &stop), "di_event_create");
    objects[0] = stop;
    objects[1] = echo;
    Require(di_wait_any(objects, 2, 10000, &which, NULL), "di_wait_any");
    Require(di_child_exit_code(echo, &code), "di_child_exit_code");
    printf("ended first: %s, exit code %u\n", which == 1 ? "the child" : "stop", (unsigned)code);
    di_event_close(stop);
    di_child_close(echo);
}

int main(int count, char** arguments) {
    const char* child[] = {"C:\\Tools\\report.exe", "two words", "say \"hi\""};
    const char* names[] = {"USER"};
    const char* values[] = {"ann"};
    char line[256];
    char** argv = NULL;
    size_t argc = 0, i;
    di_url base = NULL, url = NULL;
    char* text = NULL;

    if (count == 2 && strcmp(arguments[1], "--echo") == 0)
        return Echo();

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

    RunChild(arguments[0]);

    /* A failure: a status, a text and the system's code. */
    if (di_url_close(url) != DI_OK)
        printf("closed twice: %s\n", di_status_text(di_last_status()));
    return 0;
}
