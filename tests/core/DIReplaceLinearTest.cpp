// DIReplace and DICompressPath against the straightforward algorithms they
// describe, on random inputs: DIReplace does not search the whole text again
// after each replacement, and DICompressPath's searches resume where a
// removal began; both must give exactly what the plain loops give.
#include "di/DICompressPath.h"
#include "di/DIReplace.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

// GCC's -Wmaybe-uninitialized misfires inside <regex> (where its templates
// are instantiated, in this file) when it optimizes with sanitizers on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

namespace {

std::string RandomText(std::mt19937& random, const char* alphabet, std::size_t maxLength) {
    const std::size_t letters = std::char_traits<char>::length(alphabet);
    std::string s(std::uniform_int_distribution<std::size_t>(0, maxLength)(random), ' ');
    for (char& c : s)
        c = alphabet[std::uniform_int_distribution<std::size_t>(0, letters - 1)(random)];
    return s;
}

// Search the whole text for the first occurrence, replace it, and again,
// until there is none. False when that goes past steps replacements.
bool ReplaceFromTheStart(const std::string& from, const std::string& to, std::string& text,
                         int steps) {
    for (std::string::size_type at; (at = text.find(from)) != std::string::npos;) {
        if (--steps < 0)
            return false;
        text.replace(at, from.size(), to);
    }
    return true;
}

TEST(DIReplaceLinearTest, GivesWhatSearchingFromTheStartGives) {
    std::mt19937 random(20261222);
    for (int round = 0; round < 3000; ++round) {
        const std::string from = RandomText(random, "ab", 3);
        const std::string to = RandomText(random, "abc", 4);
        const std::string text = RandomText(random, "abc", 40);
        // An empty from, or a to that holds it, never ends the plain way;
        // DIReplace's answer for those is tested on its own.
        if (from.empty() || to.find(from) != std::string::npos)
            continue;
        std::string expected = text;
        if (!ReplaceFromTheStart(from, to, expected, 2000))
            continue; // endless: DIReplace cuts it short by its own rule
        RWCString actual(text.c_str());
        DIReplace(from.c_str(), to.c_str(), actual);
        ASSERT_EQ(expected, actual.std())
            << "from [" << from << "] to [" << to << "] text [" << text << "]";
    }
}

// Longer from and to over two letters: occurrences that end inside a to
// read again, to read again from the same state, and cascades that eat
// into what was written long before.
TEST(DIReplaceLinearTest, LongerFromAndToGiveWhatSearchingFromTheStartGives) {
    std::mt19937 random(1223);
    for (int round = 0; round < 6000; ++round) {
        const std::string from = RandomText(random, "ab", 1 + round % 8);
        const std::string to = RandomText(random, "ab", round % 9);
        const std::string text = RandomText(random, "ab", 60);
        if (from.empty() || to.find(from) != std::string::npos)
            continue;
        std::string expected = text;
        if (!ReplaceFromTheStart(from, to, expected, 5000))
            continue;
        RWCString actual(text.c_str());
        DIReplace(from.c_str(), to.c_str(), actual);
        ASSERT_EQ(expected, actual.std())
            << "from [" << from << "] to [" << to << "] text [" << text << "]";
    }
}

TEST(DIReplaceLinearTest, DelimitedFormGivesWhatSearchingFromTheStartGives) {
    std::mt19937 random(7);
    for (int round = 0; round < 1000; ++round) {
        const std::string from = RandomText(random, "ab", 2);
        const std::string to = RandomText(random, "ab%", 3);
        const std::string text = RandomText(random, "ab%", 30);
        const std::string search = "%" + from + "%";
        if (to.find(search) != std::string::npos)
            continue;
        std::string expected = text;
        if (!ReplaceFromTheStart(search, to, expected, 2000))
            continue;
        RWCString actual(text.c_str());
        DIReplace(from.c_str(), to.c_str(), actual, '%', '%');
        ASSERT_EQ(expected, actual.std())
            << "from [" << from << "] to [" << to << "] text [" << text << "]";
    }
}

// The tidying written out step by step, with std::regex finding the
// matches: one leading "." + separator goes; each match is removed and the
// search goes on where it began (an empty match moves one character on);
// then each separator, ".", separator loses its first two characters and
// the search goes on at the same place. "^" matches at position 0 of the
// shortened path only.
std::string CompressStepByStep(char separator, const std::regex& pattern, std::string path) {
    if (path.size() <= 2) {
        if (path == "." || (path.size() == 2 && path[0] == '.' && path[1] == separator))
            path.clear();
        return path;
    }
    if (path[0] == '.' && path[1] == separator)
        path.erase(0, 2);
    for (std::string::size_type at = 0; at <= path.size();) {
        std::smatch m;
        const auto flags =
            at == 0 ? std::regex_constants::match_default
                    : std::regex_constants::match_not_bol | std::regex_constants::match_prev_avail;
        if (!std::regex_search(path.cbegin() + at, path.cend(), m, pattern, flags))
            break;
        at += static_cast<std::string::size_type>(m.position(0));
        if (m.length(0) == 0)
            ++at;
        else
            path.erase(at, static_cast<std::string::size_type>(m.length(0)));
    }
    const std::string triple = {separator, '.', separator};
    for (std::string::size_type at = 0; (at = path.find(triple, at)) != std::string::npos;)
        path.erase(at, 2);
    return path;
}

struct PatternPair {
    char separator;
    const char* alphabet; // what the random paths are made of
    const char* di;       // the pattern as RWCRegexp reads it
    const char* ecma;     // the same for std::regex
};

// clang-format off
const PatternPair kPatterns[] = {
    {'/',  "ab/.",   "[^/]+/\\.\\./",     "[^/]+/\\.\\./"},       // the usual "dir/../"
    {'\\', "ab\\.",  "[^\\\\]+\\\\\\.\\.\\\\", "[^\\\\]+\\\\\\.\\.\\\\"}, // the same with backslashes
    {'/',  "ab/.",   "a+/",               "a+/"},                 // runs that removals join
    {'/',  "ab/.",   "b*",                "b*"},                  // matches that may be empty
    {'/',  "ab/.",   "^[^/]*/",           "^[^/]*/"},             // each removal makes a new start
    {'/',  "ab/.",   "^a*",               "^a*"},                 // anchored and may be empty
    {'/',  "ab/.",   "/[^/]*$",           "/[^/]*$"},             // anchored at the end
    {'/',  "ab/.",   "b*$",               "b*$"},                 // at the end and may be empty
    {'/',  "ab/.",   "^[ab/]*$",          "^[ab/]*$"},            // the whole path, or nothing
    {'/',  "ab",     "ba",                "ba"},                  // joins make new occurrences
    {'/',  "a/.",    "/\\./",             "/\\./"},               // removes what the last step shortens
};
// clang-format on

TEST(DICompressPathLinearTest, GivesWhatTheStepByStepLoopsGive) {
    std::mt19937 random(42);
    for (const PatternPair& p : kPatterns) {
        const RWCRegexp pattern(p.di);
        const std::regex ecma(p.ecma);
        for (int round = 0; round < 1500; ++round) {
            const std::string path = RandomText(random, p.alphabet, 30);
            RWCString actual(path.c_str());
            DICompressPath(p.separator, pattern, actual);
            ASSERT_EQ(CompressStepByStep(p.separator, ecma, path), actual.std())
                << "pattern [" << p.di << "] path [" << path << "]";
        }
    }
}

} // namespace
