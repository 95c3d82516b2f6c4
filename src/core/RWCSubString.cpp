#include "di/RWCSubString.h"

#include <cstring>
#include <limits>
#include <stdexcept>

const char* RWCSubStringConst::data() const noexcept {
    return str_->data() + (isNull() ? str_->length() : start_);
}

const char* RWCSubString::data() const noexcept {
    return str_->data() + (isNull() ? str_->length() : start_);
}

RWCSubString& RWCSubString::assign(const char* text, unsigned n) {
    if (!isNull()) {
        str_->replace(start_, length_, text, n);
        length_ = n;
    }
    return *this;
}

RWCSubString& RWCSubString::operator=(const char* text) {
    const std::size_t n = text ? std::strlen(text) : 0;
    if (n > std::numeric_limits<unsigned>::max())
        throw std::length_error("RWCString: longer than 4 GiB - 1 bytes");
    return assign(text, static_cast<unsigned>(n));
}

RWCSubString& RWCSubString::operator=(const RWCString& text) {
    if (&text == str_) {
        const RWCString copy(text);
        return assign(copy.data(), copy.length());
    }
    return assign(text.data(), text.length());
}

RWCSubString& RWCSubString::operator=(const RWCSubString& other) {
    const RWCString copy(other);
    return assign(copy.data(), copy.length());
}
