// Texts the benchmarks run over. The pattern texts are built once per size
// and have the one interesting match at their end, so a search reads all
// of it.
#pragma once

#include <algorithm>
#include <string>

namespace bench {

// filler repeated to n - tail.size() bytes, then tail (cut to n bytes).
inline std::string Filled(const std::string& filler, const std::string& tail, std::size_t n) {
    std::string s;
    s.reserve(n);
    while (s.size() + tail.size() < n)
        s.append(filler, 0, std::min(filler.size(), n - tail.size() - s.size()));
    s += tail;
    s.resize(n);
    return s;
}

// A URL of n bytes: protocol, host and port, a deep path, a file name last.
inline std::string UrlText(std::size_t n) {
    if (n < 40)
        return Filled("", "http://a.b/c.htm", n);
    const std::string head = "http://example.com:8080/";
    return head + Filled("dir/", "index.html", n - head.size());
}

// Prose with stray '$', '{' and '}' and one ${HOME} reference at the end.
inline std::string ReferenceText(std::size_t n) {
    return Filled("lorem $ ipsum {dolor} sit_amet, ", "${HOME}", n);
}

// Prose without digits, then a number at the end.
inline std::string DigitText(std::size_t n) {
    return Filled("The quick brown fox jumps over the lazy dog. ", "2026", n);
}

// A command line of 100 arguments: plain words, quoted texts with blanks,
// escaped quotes and backslashes before a quote, as real command lines hold
// them.
inline std::string HundredArgumentLine() {
    std::string line = "\"C:\\Program Files\\Widget\\widget.exe\"";
    for (int i = 1; i < 100; ++i) {
        switch (i % 4) {
        case 0:
            line += " --option" + std::to_string(i);
            break;
        case 1:
            line += " \"C:\\Documents and Settings\\file " + std::to_string(i) + ".txt\"";
            break;
        case 2:
            line += " say=\\\"hello\\\"";
            break;
        default:
            line += " C:\\temp\\dir" + std::to_string(i) + "\\\\";
            break;
        }
    }
    return line;
}

} // namespace bench
