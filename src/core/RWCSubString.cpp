#include "di/RWCSubString.h"

#include <cstring>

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
    return assign(text, text ? static_cast<unsigned>(std::strlen(text)) : 0u);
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
