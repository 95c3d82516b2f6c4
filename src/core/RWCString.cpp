#include "di/RWCString.h"

#include "di/RWCRegexp.h"
#include "di/RWCSubString.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace {

// Every length is an unsigned: a string may not grow past what one holds.
const std::size_t kMaxLength = std::numeric_limits<unsigned>::max();

// Throws unless a string of size bytes, with removed of them replaced by
// added new ones, stays within kMaxLength.
void CheckLength(std::size_t size, std::size_t removed, std::size_t added) {
    const std::size_t kept = size - removed;
    if (kept > kMaxLength || added > kMaxLength - kept)
        throw std::length_error("RWCString: longer than 4 GiB - 1 bytes");
}

std::size_t CheckedLength(const char* text) {
    const std::size_t n = std::strlen(text);
    CheckLength(0, 0, n);
    return n;
}

unsigned clampLength(std::size_t size, unsigned pos, unsigned n) {
    const std::size_t left = size - pos;
    return static_cast<unsigned>(n < left ? n : left);
}

unsigned char lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool equalNoCase(const char* a, const char* b, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

int compareBytes(const char* a, std::size_t na, const char* b, std::size_t nb,
                 RWCString::caseCompare cmp) {
    const std::size_t n = std::min(na, nb);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = a[i], cb = b[i];
        if (cmp == RWCString::ignoreCase) {
            ca = lower(ca);
            cb = lower(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

} // namespace

RWCString::RWCString(const char* text) : s_(text ? text : "", text ? CheckedLength(text) : 0) {}

RWCString::RWCString(std::string s) : s_(std::move(s)) {
    CheckLength(0, 0, s_.size());
}

RWCString::RWCString(const char* data, unsigned n) : s_(data && n ? std::string(data, n) : "") {}

RWCString::RWCString(char c, unsigned n) : s_(n, c) {}

RWCString::RWCString(const RWCSubString& sub) : RWCString(RWCSubStringConst(sub)) {}

RWCString::RWCString(const RWCSubStringConst& sub)
    : s_(sub.isNull() ? std::string() : std::string(sub.data(), sub.length())) {}

RWCString& RWCString::operator=(const char* text) {
    if (text)
        s_.assign(text, CheckedLength(text));
    else
        s_.clear();
    return *this;
}

RWCSubString RWCString::operator()(unsigned start, unsigned n) {
    if (start > s_.size())
        return RWCSubString(*this, RW_NPOS, 0);
    return RWCSubString(*this, start, clampLength(s_.size(), start, n));
}

RWCSubStringConst RWCString::operator()(unsigned start, unsigned n) const {
    if (start > s_.size())
        return RWCSubStringConst(*this, RW_NPOS, 0);
    return RWCSubStringConst(*this, start, clampLength(s_.size(), start, n));
}

RWCSubString RWCString::operator()(const RWCRegexp& re) {
    unsigned n = 0;
    const unsigned at = re.index(*this, &n, 0);
    return RWCSubString(*this, at, at == RW_NPOS ? 0 : n);
}

RWCSubStringConst RWCString::operator()(const RWCRegexp& re) const {
    unsigned n = 0;
    const unsigned at = re.index(*this, &n, 0);
    return RWCSubStringConst(*this, at, at == RW_NPOS ? 0 : n);
}

RWCString& RWCString::replace(unsigned pos, unsigned n, const char* text, unsigned m) {
    if (pos > s_.size())
        pos = static_cast<unsigned>(s_.size());
    n = clampLength(s_.size(), pos, n);
    if (!text)
        m = 0;
    CheckLength(s_.size(), n, m);
    // text may point into this string: std::string::replace copes with that.
    s_.replace(pos, n, text ? text : "", m);
    return *this;
}

RWCString& RWCString::replace(unsigned pos, unsigned n, const char* text) {
    return replace(pos, n, text, text ? static_cast<unsigned>(CheckedLength(text)) : 0u);
}

RWCString& RWCString::replace(unsigned pos, unsigned n, const RWCString& text) {
    if (&text == this) {
        const RWCString copy(text);
        return replace(pos, n, copy.data(), copy.length());
    }
    return replace(pos, n, text.data(), text.length());
}

RWCString& RWCString::append(const char* text) {
    if (text) {
        const std::size_t m = std::strlen(text);
        CheckLength(s_.size(), 0, m);
        s_.append(text, m);
    }
    return *this;
}

RWCString& RWCString::append(const char* text, unsigned m) {
    if (text && m) {
        CheckLength(s_.size(), 0, m);
        s_.append(text, m);
    }
    return *this;
}

RWCString& RWCString::append(const RWCString& text) {
    CheckLength(s_.size(), 0, text.s_.size());
    s_.append(text.s_);
    return *this;
}

RWCString& RWCString::append(char c, unsigned n) {
    // One character at a time is how parsers build their results:
    // push_back is far cheaper than the general append of n copies.
    CheckLength(s_.size(), 0, n);
    if (n == 1)
        s_.push_back(c);
    else
        s_.append(n, c);
    return *this;
}

RWCString& RWCString::prepend(const char* text) {
    return replace(0, 0, text);
}

RWCString& RWCString::prepend(const char* text, unsigned m) {
    return replace(0, 0, text, m);
}

RWCString& RWCString::prepend(const RWCString& text) {
    return replace(0, 0, text);
}

RWCString& RWCString::insert(unsigned pos, const char* text) {
    return replace(pos, 0, text);
}

RWCString& RWCString::insert(unsigned pos, const RWCString& text) {
    return replace(pos, 0, text);
}

RWCString& RWCString::remove(unsigned pos) {
    if (pos < s_.size())
        s_.erase(pos);
    return *this;
}

RWCString& RWCString::remove(unsigned pos, unsigned n) {
    if (pos < s_.size())
        s_.erase(pos, clampLength(s_.size(), pos, n));
    return *this;
}

unsigned RWCString::index(const char* pat, unsigned m, unsigned start, caseCompare cmp) const {
    const std::size_t size = s_.size();
    if (start > size || m > size - start)
        return RW_NPOS;
    if (m == 0)
        return start;
    if (cmp == exact) {
        const std::size_t at = s_.find(pat, start, m);
        return at == std::string::npos ? RW_NPOS : static_cast<unsigned>(at);
    }
    for (std::size_t i = start; i + m <= size; ++i)
        if (equalNoCase(s_.data() + i, pat, m))
            return static_cast<unsigned>(i);
    return RW_NPOS;
}

unsigned RWCString::index(const char* pat, unsigned start, caseCompare cmp) const {
    const std::size_t m = pat ? std::strlen(pat) : 0;
    if (m > kMaxLength)
        return RW_NPOS; // longer than any string
    return index(pat ? pat : "", static_cast<unsigned>(m), start, cmp);
}

unsigned RWCString::index(const RWCString& pat, unsigned start, caseCompare cmp) const {
    return index(pat.data(), pat.length(), start, cmp);
}

unsigned RWCString::index(const RWCRegexp& re, unsigned start) const {
    return re.index(*this, nullptr, start);
}

unsigned RWCString::index(const RWCRegexp& re, unsigned* length, unsigned start) const {
    return re.index(*this, length, start);
}

unsigned RWCString::first(char c) const noexcept {
    const std::size_t at = s_.find(c);
    return at == std::string::npos ? RW_NPOS : static_cast<unsigned>(at);
}

unsigned RWCString::last(char c) const noexcept {
    const std::size_t at = s_.rfind(c);
    return at == std::string::npos ? RW_NPOS : static_cast<unsigned>(at);
}

bool RWCString::contains(const char* pat, caseCompare cmp) const {
    return index(pat, 0, cmp) != RW_NPOS;
}

bool RWCString::contains(const RWCString& pat, caseCompare cmp) const {
    return index(pat, 0, cmp) != RW_NPOS;
}

int RWCString::compareTo(const char* text, caseCompare cmp) const {
    if (!text)
        text = "";
    return compareBytes(s_.data(), s_.size(), text, std::strlen(text), cmp);
}

int RWCString::compareTo(const RWCString& text, caseCompare cmp) const {
    return compareBytes(s_.data(), s_.size(), text.s_.data(), text.s_.size(), cmp);
}

void RWCString::toLower() {
    for (char& c : s_)
        c = static_cast<char>(lower(static_cast<unsigned char>(c)));
}

void RWCString::toUpper() {
    for (char& c : s_)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - ('a' - 'A'));
}

bool operator==(const RWCString& a, const RWCString& b) {
    return a.std() == b.std();
}

bool operator==(const RWCString& a, const char* b) {
    return a.compareTo(b) == 0;
}

RWCString operator+(const RWCString& a, const RWCString& b) {
    RWCString r;
    r.reserve(a.length() + b.length());
    return r.append(a).append(b);
}

RWCString operator+(const RWCString& a, const char* b) {
    return RWCString(a).append(b);
}

RWCString operator+(const char* a, const RWCString& b) {
    return RWCString(a).append(b);
}

std::ostream& operator<<(std::ostream& os, const RWCString& s) {
    return os.write(s.data(), s.length());
}
