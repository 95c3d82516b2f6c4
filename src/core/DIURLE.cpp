/*
 * An exception whose reason code is held by DIE and also picks its default text from a table.
 */
#include "di/DIURLE.h"

namespace {

const char* const kTexts[] = {
    "Invalid or incomplete URL",
    "Cannot add a base URL to a non-relative URL",
};

} // namespace

DIURLE::DIURLE(reason r, const char* file, int line, const char* explanation)
    : DIE(r, file, line, explanation) {}

DIURLE::DIURLE(const DIURLE& other) = default;

DIURLE& DIURLE::operator=(const DIURLE& other) {
    DIE::operator=(other);
    return *this;
}

DIURLE::~DIURLE() = default;

int DIURLE::Reason() const {
    return DIE::Reason();
}

void DIURLE::Reason(reason r) {
    DIE::Reason(r);
}

const char* DIURLE::DefaultExplanation() {
    const int r = Reason();
    // With two texts, reasons 0 and 1 find one; a negative or larger reason gives null.
    return r >= 0 && r < int(sizeof kTexts / sizeof kTexts[0]) ? kTexts[r] : nullptr;
}
