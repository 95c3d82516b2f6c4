#include "di/DIURLE.h"

#include "internal/ReasonText.h"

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
    return di::detail::ReasonText(kTexts, Reason());
}
