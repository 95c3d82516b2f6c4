/*
 * An exception for failed waits that adds a code to what DIE keeps and draws default wording from
 * a table by reason.
 */
#include "di/DIWaitE.h"

#include "internal/ReasonText.h"

namespace {

const char* const kTexts[] = {
    "No objects to wait on",
    "More objects than the system can wait on at once",
    "An object to wait on holds no handle",
    "The system could not wait on the objects",
};

} // namespace

DIWaitE::DIWaitE(reason r, unsigned long code, const char* file, int line, const char* explanation)
    : DIE(r, file, line, explanation), code_(code) {
    // During DIE's constructor a virtual call cannot reach this class's DefaultExplanation, so a
    // null explanation is set again here.
    if (!explanation)
        Explanation(nullptr);
}

DIWaitE::DIWaitE(const DIWaitE& other) = default;

DIWaitE& DIWaitE::operator=(const DIWaitE& other) {
    DIE::operator=(other);
    code_ = other.code_;
    return *this;
}

DIWaitE::~DIWaitE() = default;

int DIWaitE::Reason() const {
    return DIE::Reason();
}

const char* DIWaitE::DefaultExplanation() {
    return di::detail::ReasonText(kTexts, Reason());
}
