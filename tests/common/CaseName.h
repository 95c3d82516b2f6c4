// Names for the rows of parameterised tables, so that the test's own name
// (and so ctest -N and a failure report) says which row it ran:
//
//   INSTANTIATE_TEST_SUITE_P(Prefix, Suite, testing::ValuesIn(kCases), ditest::CaseName());
//
// A row with a `what` member is named by it, a text by itself, a number or a
// truth value by its value, anything else by its index ("case_2"). Letters
// and digits stay; every other run of characters becomes one underscore.
// Portable: the core's tests and the Windows tests use it alike. Rows of one
// table need distinct names; GoogleTest refuses a table whose names repeat.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

namespace ditest {

namespace case_name_detail {

template <class T, class = void> struct HasWhat : std::false_type {};
template <class T>
struct HasWhat<T, std::void_t<decltype(std::declval<const T&>().what)>> : std::true_type {};

template <class T> std::string Describe(const T& row) {
    if constexpr (HasWhat<T>::value)
        return std::string(row.what);
    else if constexpr (std::is_convertible_v<const T&, std::string>)
        return std::string(row);
    else if constexpr (std::is_same_v<T, bool>)
        return row ? "true" : "false";
    else if constexpr (std::is_arithmetic_v<T>)
        return std::to_string(row);
    else
        return std::string();
}

inline std::string Identifier(const std::string& text, std::size_t index) {
    std::string name;
    bool gap = false;
    for (const char c : text) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!keep) {
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += c;
    }
    return name.empty() ? "case_" + std::to_string(index) : name;
}

} // namespace case_name_detail

struct CaseName {
    template <class T> std::string operator()(const testing::TestParamInfo<T>& info) const {
        return case_name_detail::Identifier(case_name_detail::Describe(info.param), info.index);
    }
};

} // namespace ditest
