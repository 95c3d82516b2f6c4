// The engines the pattern benchmarks compare, each behind one search
// function that answers with the leftmost match's position and length:
// RWCRegexp::index, RE2::Match (unanchored, asking for the span), PCRE2's
// JIT (match data made once per pattern) and std::regex_search.
#pragma once

#include "di/RWCRegexp.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/re2.h>

#include <cstddef>
#include <regex>
#include <string>

namespace bench {

struct Found {
    std::size_t at = std::string::npos;
    std::size_t length = 0;
    bool operator==(const Found& o) const { return at == o.at && length == o.length; }
};

// A PCRE2 pattern compiled with its JIT, and the match data its searches
// reuse.
struct Pcre2 {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;

    explicit Pcre2(const std::string& pattern) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0,
                             &error, &offset, nullptr);
        if (code && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
            pcre2_code_free(code);
            code = nullptr;
        }
        if (code)
            data = pcre2_match_data_create_from_pattern(code, nullptr);
    }
    Pcre2(const Pcre2&) = delete;
    Pcre2& operator=(const Pcre2&) = delete;
    ~Pcre2() {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
    bool ok() const { return data != nullptr; }
    // The compiled pattern and its JIT code, as PCRE2 reports them.
    std::size_t size() const {
        std::size_t a = 0, b = 0;
        pcre2_pattern_info(code, PCRE2_INFO_SIZE, &a);
        pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &b);
        return a + b;
    }
};

inline Found SearchDI(const RWCRegexp& re, const std::string& text) {
    unsigned length = 0;
    const unsigned at = re.index(text.data(), static_cast<unsigned>(text.size()), &length, 0);
    return at == RW_NPOS ? Found{} : Found{at, length};
}

inline Found SearchRE2(const re2::RE2& re, const std::string& text) {
    re2::StringPiece m;
    if (!re.Match(text, 0, text.size(), re2::RE2::UNANCHORED, &m, 1))
        return Found{};
    return Found{static_cast<std::size_t>(m.data() - text.data()), m.size()};
}

inline Found SearchPcre2(const Pcre2& re, const std::string& text) {
    const int rc = pcre2_jit_match(re.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                   0, 0, re.data, nullptr);
    if (rc < 0)
        return Found{};
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(re.data);
    return Found{static_cast<std::size_t>(v[0]), static_cast<std::size_t>(v[1] - v[0])};
}

inline Found SearchStd(const std::regex& re, const std::string& text) {
    std::match_results<std::string::const_iterator> m;
    if (!std::regex_search(text.begin(), text.end(), m, re))
        return Found{};
    return Found{static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0))};
}

inline std::string Disagree(const char* other, std::size_t i, const Found& a, const Found& b) {
    return std::string("the engines disagree on text ") + std::to_string(i) + ": di at " +
           std::to_string(a.at) + " length " + std::to_string(a.length) + ", " + other + " at " +
           std::to_string(b.at) + " length " + std::to_string(b.length);
}

} // namespace bench
