// Generated English-like texts for the benchmarks that must not see one text
// twice in a row: lower-case words of a fixed vocabulary with capitals after
// a full stop, commas and full stops, blanks between words. The vocabulary
// holds no digits, no '$', '@', '{' or '}', no word ending in "ing", no four
// vowels in a row and none of the words the benchmarks plant, so a planted
// match is the only one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline const std::vector<std::string>& Vocabulary() {
    static const std::vector<std::string> words = {
        "the",        "of",        "and",      "to",        "in",         "is",          "was",
        "that",       "for",       "it",       "with",      "as",         "his",         "on",
        "be",         "at",        "by",       "had",       "not",        "are",         "but",
        "from",       "or",        "have",     "an",        "they",       "which",       "one",
        "you",        "were",      "her",      "all",       "she",        "there",       "would",
        "their",      "we",        "him",      "been",      "has",        "when",        "who",
        "will",       "more",      "no",       "if",        "out",        "so",          "said",
        "what",       "up",        "its",      "about",     "into",       "than",        "them",
        "can",        "only",      "other",    "new",       "some",       "could",       "time",
        "these",      "two",       "may",      "then",      "do",         "first",       "any",
        "my",         "now",       "such",     "like",      "our",        "over",        "man",
        "me",         "even",      "most",     "made",      "after",      "also",        "did",
        "many",       "before",    "must",     "through",   "back",       "years",       "where",
        "much",       "your",      "way",      "well",      "down",       "should",      "because",
        "each",       "just",      "those",    "people",    "how",        "too",         "little",
        "state",      "good",      "very",     "make",      "world",      "still",       "own",
        "see",        "men",       "work",     "long",      "get",        "here",        "between",
        "both",       "life",      "parent",   "under",     "never",      "day",         "same",
        "another",    "know",      "while",    "last",      "might",      "us",          "great",
        "old",        "year",      "off",      "come",      "since",      "against",     "go",
        "came",       "right",     "used",     "take",      "three",      "house",       "himself",
        "few",        "world",     "small",    "found",     "mother",     "water",       "letter",
        "river",      "garden",    "window",   "village",   "summer",     "country",     "number",
        "family",     "question",  "children", "history",   "general",    "important",   "together",
        "government", "different", "winter",   "political", "experience", "development",
    };
    return words;
}

// A text of exactly n bytes from seed; its last byte is a full stop when n > 0.
inline std::string EnglishText(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const std::vector<std::string>& words = Vocabulary();
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int> mark(0, 99);
    std::string s;
    s.reserve(n + 32);
    bool capital = true;
    while (s.size() < n) {
        std::string w = words[pick(rng)];
        if (capital)
            w[0] = static_cast<char>(w[0] - 'a' + 'A');
        s += w;
        const int m = mark(rng);
        capital = m < 8;
        if (m < 8)
            s += '.';
        else if (m < 14)
            s += ',';
        s += ' ';
    }
    s.resize(n);
    if (n > 1 && (s[n - 2] < 'a' || s[n - 2] > 'z'))
        s[n - 2] = 'e'; // the text ends in a word and a full stop
    if (n > 0)
        s[n - 1] = '.';
    return s;
}

// Puts needle into text at a blank-separated place in its last sixteenth
// (for short texts: as late as it fits before the final full stop).
inline void PlantNearEnd(std::string& text, const std::string& needle, std::uint32_t seed) {
    if (text.size() < needle.size() + 3)
        return;
    const std::size_t last = text.size() - needle.size() - 2; // leave " ." after it
    std::size_t from = text.size() - text.size() / 16;
    if (from > last)
        from = last;
    std::mt19937 rng(seed);
    std::size_t at = from + std::uniform_int_distribution<std::size_t>(0, last - from)(rng);
    if (at > 0)
        text[at - 1] = ' ';
    text.replace(at, needle.size(), needle);
    text[at + needle.size()] = ' ';
}

} // namespace bench
