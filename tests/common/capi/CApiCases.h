/* The C interface's shared cases (CApiCases.c) and the framework they and
 * each system's own cases check with. A failed check prints
 * "FAIL <case>: <what>" with the thread's last error through Out. */
#ifndef DI_TEST_CAPI_CASES_H
#define DI_TEST_CAPI_CASES_H

#include "di/di.h"

#include <stddef.h>

/* The number of failed checks, and the name of the case that runs. */
extern int failures;
extern const char* current;

/* Given by each program: writes text to the standard output; 1 when the
 * process's code page is UTF-8 (the invalid-text cases need it). */
void Out(const char* text);
int CodePageIsUtf8(void);

size_t Length(const char* s);
int Same(const char* a, const char* b);
int StartsWith(const char* s, const char* prefix);
void OutNumber(unsigned long value);
/* Records a failure of the current case with the thread's last error;
 * returns condition. */
int Check(int condition, const char* what);
/* A failure must come with its status recorded and a text. */
void CheckFailure(di_status got, di_status expected, const char* what);

/* The variables of the substitution cases. */
extern const char* const substNames[3];
extern const char* const substValues[3];

void CommandLineSplit(void);
void CommandLineQuote(void);
void URLParse(void);
void URLResolveAndSet(void);
void Substitute(void);
void WaitLimitsAndBadInput(void);
void BadInput(void);

#endif
