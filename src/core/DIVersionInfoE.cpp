/*
 * An exception that adds a typed way to set the reason to DIE, which stores it and gives it back
 * as an int.
 */
#include "di/DIVersionInfoE.h"

DIVersionInfoE::DIVersionInfoE(reason r, const char* file, int line, const char* explanation)
    : DIE(r, file, line, explanation) {}

DIVersionInfoE::DIVersionInfoE(const DIVersionInfoE& other) = default;

DIVersionInfoE& DIVersionInfoE::operator=(const DIVersionInfoE& other) {
    DIE::operator=(other);
    return *this;
}

DIVersionInfoE::~DIVersionInfoE() = default;

int DIVersionInfoE::Reason() const {
    return DIE::Reason();
}

void DIVersionInfoE::Reason(reason r) {
    DIE::Reason(static_cast<int>(r));
}
