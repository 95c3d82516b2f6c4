#include "di/DICommandLineE.h"

DICommandLineE::DICommandLineE(reason r, const char* file, int line, const char* explanation)
    : DIE(r, file, line, explanation) {}

DICommandLineE::DICommandLineE(const DICommandLineE& other) = default;

DICommandLineE& DICommandLineE::operator=(const DICommandLineE& other) {
    DIE::operator=(other);
    return *this;
}

DICommandLineE::~DICommandLineE() = default;
