#include "di/DIReplace.h"

#include <cstring>
#include <string>

namespace {

// Every occurrence of from in text, left to right, replaced once; the text
// put in is not searched again.
std::string ReplaceOnePass(const std::string& from, const std::string& to,
                           const std::string& text) {
    std::string out;
    std::string::size_type p = 0;
    for (;;) {
        const std::string::size_type q = text.find(from, p);
        if (q == std::string::npos)
            break;
        out.append(text, p, q - p);
        out.append(to);
        p = q + from.size();
    }
    out.append(text, p, std::string::npos);
    return out;
}

// The repeated replacement: always the leftmost occurrence of the current
// text. Characters move from `rest` (the text still to read, held in reverse
// so that its next character is at the back) to `out`, which never holds an
// occurrence; when out ends in from, that is the leftmost occurrence of the
// whole text, and it is replaced by pushing to back in front of rest, where
// it is read again together with what precedes it. Returns false when the
// work passes limit.
bool ReplaceRepeatedly(const std::string& from, const std::string& to, const std::string& text,
                       std::string::size_type limit, std::string& out) {
    const std::string::size_type n = from.size();
    const std::string reversedTo(to.rbegin(), to.rend());
    std::string rest(text.rbegin(), text.rend());
    std::string::size_type work = 0;
    out.clear();
    while (!rest.empty()) {
        out.push_back(rest.back());
        rest.pop_back();
        if (++work > limit)
            return false;
        if (out.size() >= n && out.back() == from.back() &&
            std::memcmp(out.data() + out.size() - n, from.data(), n) == 0) {
            out.resize(out.size() - n);
            rest.append(reversedTo);
            if (rest.size() > limit)
                return false;
        }
    }
    return true;
}

void Replace(const std::string& from, const char* to, RWCString& text) {
    if (from.empty())
        return;
    const std::string into(to ? to : "");
    const std::string& original = text.std();
    if (original.find(from) == std::string::npos)
        return;
    std::string result;
    if (into.find(from) != std::string::npos) {
        result = ReplaceOnePass(from, into, original);
    } else {
        // Each replacement by a shorter text shortens the text, so that
        // always ends; one by a text as long or longer may never end.
        const std::string::size_type limit =
            into.size() < from.size() ? std::string::npos
                                      : 16 * (original.size() + into.size()) + (1u << 20);
        if (!ReplaceRepeatedly(from, into, original, limit, result))
            result = ReplaceOnePass(from, into, original);
    }
    text = RWCString(std::move(result));
}

} // namespace

void DIReplace(const char* from, const char* to, RWCString& text) {
    Replace(std::string(from ? from : ""), to, text);
}

void DIReplace(const char* from, const char* to, RWCString& text, char open, char close) {
    std::string search(1, open);
    search += from ? from : "";
    search += close;
    Replace(search, to, text);
}
