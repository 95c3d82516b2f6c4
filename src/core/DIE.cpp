#include "di/DIE.h"

#include <cstring>

namespace {

const char kPrefixMarker[] = "An exception was thrown in ";
const unsigned kPrefixMarkerLength = sizeof kPrefixMarker - 1;

} // namespace

DIE::DIE(const char* file, int line) : reason_(-1), explanation_(LocalizeException(file, line)) {
    // A virtual call from a constructor reaches DIE's own members only, so
    // this always yields DIE's default text for reason -1.
    Explanation(nullptr);
}

DIE::DIE(int reason, const char* file, int line, const char* explanation)
    : reason_(reason), explanation_(LocalizeException(file, line)) {
    if (explanation)
        Explanation(explanation);
}

DIE::DIE(const DIE& other) = default;

DIE& DIE::operator=(const DIE& other) {
    if (this != &other) {
        reason_ = other.reason_;
        explanation_ = other.explanation_;
    }
    return *this;
}

DIE::~DIE() = default;

const char* DIE::Explanation() const {
    return explanation_.data();
}

void DIE::Explanation(const char* text) {
    // text may point into explanation_, which TrimExplanation rewrites.
    RWCString copy;
    if (text) {
        copy = text;
    } else {
        const char* chosen = DefaultExplanation();
        if (!chosen)
            chosen = DIE::DefaultExplanation();
        copy = chosen ? chosen : "No reason given";
    }
    TrimExplanation();
    explanation_.append(copy);
}

int DIE::Reason() const {
    return reason_;
}

void DIE::Reason(int reason) {
    reason_ = reason;
    Explanation(nullptr);
}

void DIE::TrimExplanation() {
    if (explanation_.index(kPrefixMarker, kPrefixMarkerLength, 0) != 0) {
        explanation_ = "";
        return;
    }
    const unsigned colon = explanation_.index(": ", 2, kPrefixMarkerLength);
    if (colon != RW_NPOS)
        explanation_.remove(colon + 2);
}

const char* DIE::DefaultExplanation() {
    switch (reason_) {
    case -1:
        return "Unknown exception";
    case 0:
        return "Index out of range";
    default:
        return nullptr;
    }
}

RWCString DIE::LocalizeException(const char*, int) {
    return RWCString();
}
