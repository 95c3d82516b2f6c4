// RWCRegexp: the public class over its compiled Program.
#include "core/regex/RegexProgram.h"

#include <utility>

RWCRegexp::RWCRegexp(const char* pattern)
    : program_(std::make_unique<Program>(RWCString(pattern))) {}

RWCRegexp::RWCRegexp(const RWCString& pattern) : program_(std::make_unique<Program>(pattern)) {}

RWCRegexp::RWCRegexp(const RWCRegexp& other)
    : program_(other.program_ ? std::make_unique<Program>(*other.program_) : nullptr) {}

RWCRegexp::RWCRegexp(RWCRegexp&& other) noexcept = default;

RWCRegexp& RWCRegexp::operator=(const RWCRegexp& other) {
    if (this != &other)
        program_ = other.program_ ? std::make_unique<Program>(*other.program_) : nullptr;
    return *this;
}

RWCRegexp& RWCRegexp::operator=(RWCRegexp&& other) noexcept = default;

RWCRegexp& RWCRegexp::operator=(const char* pattern) {
    program_ = std::make_unique<Program>(RWCString(pattern));
    return *this;
}

RWCRegexp::~RWCRegexp() = default;

unsigned RWCRegexp::index(const RWCString& str, unsigned* length, unsigned start) const {
    return index(str.data(), str.length(), length, start);
}

unsigned RWCRegexp::index(const char* text, unsigned n, unsigned* length, unsigned start) const {
    unsigned len = 0;
    unsigned pos = RW_NPOS;
    if (start <= n) {
        if (!program_) // moved from: the empty pattern
            pos = start;
        else if (program_->status == OK)
            pos = program_->Find(reinterpret_cast<const unsigned char*>(text), n, start, len);
    }
    if (length)
        *length = pos == RW_NPOS ? 0 : len;
    return pos;
}

RWCRegexp::statVal RWCRegexp::status() const noexcept {
    return program_ ? program_->status : OK;
}

const RWCString& RWCRegexp::pattern() const noexcept {
    static const RWCString empty;
    return program_ ? program_->pattern : empty;
}
