#include "di/DIEventE.h"

namespace {

const char* const kTexts[] = {
    "Incorrect access for attempted operation",
    "Attempt to create an event that already exists",
    "Attempt to open an event that does not already exist",
    "Attempt to use an uninitialized event",
    "Event name contains a backslash (\\)",
    "Event name longer than MAX_PATH characters",
};

} // namespace

DIEventE::DIEventE(reason r, const char* file, int line, const char* explanation)
    : DIE(r, file, line, explanation) {}

DIEventE::DIEventE(unsigned long code, const char* file, int line, const char* explanation)
    : DIE(Translate(code), file, line, explanation) {}

DIEventE::DIEventE(const DIEventE& other) = default;

DIEventE& DIEventE::operator=(const DIEventE& other) {
    DIE::operator=(other);
    return *this;
}

DIEventE::~DIEventE() = default;

int DIEventE::Reason() const {
    return DIE::Reason();
}

void DIEventE::Reason(reason r) {
    DIE::Reason(r);
}

void DIEventE::Reason(unsigned long code) {
    DIE::Reason(Translate(code));
}

const char* DIEventE::DefaultExplanation() {
    const int r = Reason();
    return r >= 0 && r < int(sizeof kTexts / sizeof kTexts[0]) ? kTexts[r] : nullptr;
}

int DIEventE::Translate(unsigned long code) {
    // The Win32 codes, by number: the portable core includes no Windows header.
    switch (code) {
    case 5: // ERROR_ACCESS_DENIED
        return access_denied;
    case 6: // ERROR_INVALID_HANDLE
        return uninitialized;
    case 111: // ERROR_BUFFER_OVERFLOW
        return name_too_long;
    case 183: // ERROR_ALREADY_EXISTS
        return already_exists;
    case 1211: // ERROR_INVALID_EVENTNAME
        return name_has_backslash;
    default:
        return -1;
    }
}
