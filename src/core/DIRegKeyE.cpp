#include "di/DIRegKeyE.h"

#include "internal/ReasonText.h"

namespace {

const char* const kTexts[] = {
    "Invalid parent key",
    "Invalid subkey name for the given parent key",
    "You don't have sufficient access rights for the desired operation",
};

// Registry statuses (Win32 error codes) that have a reason of their own.
int ReasonOfStatus(long status) {
    switch (status) {
    case 2:   // ERROR_FILE_NOT_FOUND: no such subkey
    case 161: // ERROR_BAD_PATHNAME
        return DIRegKeyE::invalid_subkey_name;
    case 5: // ERROR_ACCESS_DENIED
        return DIRegKeyE::access_denied;
    case 6: // ERROR_INVALID_HANDLE: the parent is not an open key
        return DIRegKeyE::invalid_parent_key;
    default:
        return -1;
    }
}

} // namespace

DIRegKeyE::DIRegKeyE(reason r, const char* file, int line, const char* explanation)
    : DIE(r, file, line, explanation) {}

DIRegKeyE::DIRegKeyE(const char* file, int line, long status, const char* explanation)
    : DIE(file, line), status_(status) {
    DIE::Reason(ReasonOfStatus(status));
    if (explanation)
        Explanation(explanation);
}

DIRegKeyE::DIRegKeyE(const DIRegKeyE& other) = default;

DIRegKeyE& DIRegKeyE::operator=(const DIRegKeyE& other) {
    DIE::operator=(other);
    status_ = other.status_;
    return *this;
}

DIRegKeyE::~DIRegKeyE() = default;

int DIRegKeyE::Reason() const {
    return DIE::Reason();
}

void DIRegKeyE::Reason(reason r) {
    DIE::Reason(r);
}

const char* DIRegKeyE::DefaultExplanation() {
    return di::detail::ReasonText(kTexts, Reason());
}
