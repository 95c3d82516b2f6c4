// RWCRegexp::index against std::regex_search and RE2 on the library's own
// patterns: each engine finds the leftmost match and its length in the same
// text, and the three must agree before anything is timed.
#include "BenchTexts.h"

#include "di/RWCRegexp.h"

#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <regex>
#include <string>
#include <vector>

namespace {

struct PatternCase {
    const char* name;
    const char* di;   // the pattern as RWCRegexp reads it
    const char* ecma; // the same for std::regex and RE2
    std::string (*text)(std::size_t);
};

const PatternCase kPatterns[] = {
    // DIURL: protocol, host, port (no match on this text) and file name.
    {"url_protocol", "^[A-Za-z]+://", "^[A-Za-z]+://", bench::UrlText},
    {"url_host", "^[^:/?#@]+", "^[^:/?#@]+", bench::UrlText},
    {"url_port", "^[0-9]+", "^[0-9]+", bench::UrlText},
    {"url_file_name", "[^/.]+\\.[^/.]+$", "[^/.]+\\.[^/.]+$", bench::UrlText},
    // DIVariableVector's default reference: start, name and end together.
    {"reference", "\\${[a-zA-Z_][a-zA-Z0-9_]*}", "\\$\\{[a-zA-Z_][a-zA-Z0-9_]*\\}",
     bench::ReferenceText},
    // A bracket class with a repeat, found at the end of the text.
    {"bracket_class", "[0-9]+", "[0-9]+", bench::DigitText},
};

struct Size {
    const char* name;
    std::size_t bytes;
};

const Size kSizes[] = {{"16B", 16}, {"1KiB", 1024}, {"1MiB", 1u << 20}};

struct Found {
    std::size_t at = std::string::npos;
    std::size_t length = 0;
    bool operator==(const Found& o) const { return at == o.at && length == o.length; }
};

Found SearchDI(const RWCRegexp& re, const RWCString& text) {
    unsigned length = 0;
    const unsigned at = re.index(text, &length, 0);
    return at == RW_NPOS ? Found{} : Found{at, length};
}

Found SearchStd(const std::regex& re, const std::string& text) {
    std::smatch m;
    if (!std::regex_search(text, m, re))
        return Found{};
    return Found{static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0))};
}

Found SearchRE2(const re2::RE2& re, const std::string& text) {
    re2::StringPiece m;
    if (!re.Match(text, 0, text.size(), re2::RE2::UNANCHORED, &m, 1))
        return Found{};
    return Found{static_cast<std::size_t>(m.data() - text.data()), m.size()};
}

// Whether all three engines find the same match in text.
bool Agree(const PatternCase& c, const std::string& text) {
    const Found di = SearchDI(RWCRegexp(c.di), RWCString(text));
    return di == SearchStd(std::regex(c.ecma), text) && di == SearchRE2(re2::RE2(c.ecma), text);
}

// Skips the benchmark with an error when the engines disagreed.
bool Usable(benchmark::State& state, bool agree) {
    if (!agree)
        state.SkipWithError("the engines disagree on the match");
    return agree;
}

void RegisterPatternBenchmarks() {
    for (const PatternCase& c : kPatterns) {
        for (const Size& size : kSizes) {
            const std::string base = std::string("regex/") + c.name + "/" + size.name + "/";
            const std::string text = c.text(size.bytes);
            const bool agree = Agree(c, text);
            benchmark::RegisterBenchmark(
                (base + "di").c_str(), [c, text, agree](benchmark::State& s) {
                    if (!Usable(s, agree))
                        return;
                    const RWCRegexp re(c.di);
                    const RWCString t(text);
                    for (auto _ : s)
                        benchmark::DoNotOptimize(SearchDI(re, t));
                    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * text.size()));
                });
            benchmark::RegisterBenchmark(
                (base + "std").c_str(), [c, text, agree](benchmark::State& s) {
                    if (!Usable(s, agree))
                        return;
                    const std::regex re(c.ecma);
                    for (auto _ : s)
                        benchmark::DoNotOptimize(SearchStd(re, text));
                    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * text.size()));
                });
            benchmark::RegisterBenchmark(
                (base + "re2").c_str(), [c, text, agree](benchmark::State& s) {
                    if (!Usable(s, agree))
                        return;
                    const re2::RE2 re(c.ecma);
                    for (auto _ : s)
                        benchmark::DoNotOptimize(SearchRE2(re, text));
                    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * text.size()));
                });
        }
    }
}

const int kRegistered = (RegisterPatternBenchmarks(), 0);

} // namespace
