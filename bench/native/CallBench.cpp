// What one call costs on the short texts most callers search (a name, a
// value, a URL part, a line): RWCRegexp::index against RE2, PCRE2's JIT and
// std::regex on texts of 0, 1, 8, 16 and 64 bytes, each with a match at its
// end (at its start for the anchored pattern) and without one. The patterns
// take each of the engine's paths: a plain literal, a class repeat, a
// reference, an optional byte, letters in both cases, an anchored scheme and
// a class repeat before a literal.
//
// Each size has a pool of 4096 distinct texts, and iteration i searches text
// i modulo the pool, so no search runs over a text it has just seen. Before
// anything is timed the four engines must find the same position and length
// in every text of the pool (each pattern here has one answer whichever way
// an engine chooses among matches), or the benchmark fails.
#include "EnglishTexts.h"
#include "Engines.h"

#include "di/RWCRegexp.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct CallPattern {
    const char* name;
    const char* di;
    const char* ecma;
    const char* needle; // what the matching texts hold
    bool atStart;       // the needle goes first (an anchored pattern)
};

const CallPattern kPatterns[] = {
    {"literal", "quartz", "quartz", "quartz", false},
    {"class_repeat", "[0-9]+", "[0-9]+", "7", false},
    {"reference", "\\${[a-zA-Z_][a-zA-Z0-9_]*}", "\\$\\{[a-zA-Z_][a-zA-Z0-9_]*\\}", "${HOME}",
     false},
    {"optional", "colou?r", "colou?r", "color", false},
    {"both_cases_word", "[Ee][Rr][Rr][Oo][Rr]", "[Ee][Rr][Rr][Oo][Rr]", "ErRoR", false},
    {"scheme", "^[A-Za-z]+://", "^[A-Za-z]+://", "http://", true},
    {"class_repeat_literal", "[a-z]+ing", "[a-z]+ing", "jumping", false},
};

const std::size_t kLengths[] = {0, 1, 8, 16, 64};
constexpr std::size_t kPool = 4096;

struct CallPool {
    std::vector<std::string> texts;
    bool agree = false;
    std::string why;
};

// The texts of one pattern, length and kind, built and checked once.
const CallPool& PoolFor(const CallPattern& pattern, std::size_t length, bool match) {
    static std::map<std::tuple<const CallPattern*, std::size_t, bool>, std::unique_ptr<CallPool>>
        pools;
    std::unique_ptr<CallPool>& slot = pools[{&pattern, length, match}];
    if (slot)
        return *slot;
    slot = std::make_unique<CallPool>();
    CallPool& pool = *slot;
    const std::string needle = match ? pattern.needle : "";
    for (std::size_t i = 0; i < kPool; ++i) {
        const auto seed = static_cast<std::uint32_t>(i * 7919 + length * 13 + (match ? 1 : 0));
        std::string prose = bench::EnglishText(length - needle.size(), seed);
        pool.texts.push_back(pattern.atStart ? needle + prose : prose + needle);
    }
    const RWCRegexp di(pattern.di);
    const re2::RE2 re2(pattern.ecma);
    const bench::Pcre2 pcre2(pattern.ecma);
    const std::regex std(pattern.ecma);
    pool.agree = di.status() == RWCRegexp::OK && re2.ok() && pcre2.ok();
    for (std::size_t i = 0; pool.agree && i < pool.texts.size(); ++i) {
        const std::string& text = pool.texts[i];
        const bench::Found a = bench::SearchDI(di, text);
        const std::pair<const char*, bench::Found> others[] = {
            {"RE2", bench::SearchRE2(re2, text)},
            {"PCRE2", bench::SearchPcre2(pcre2, text)},
            {"std::regex", bench::SearchStd(std, text)},
        };
        for (const auto& other : others)
            if (pool.agree && !(a == other.second)) {
                pool.agree = false;
                pool.why = bench::Disagree(other.first, i, a, other.second);
            }
        if (pool.agree && (a.at != std::string::npos) != match) {
            pool.agree = false;
            pool.why = "text " + std::to_string(i) + (match ? " holds no match" : " holds a match");
        }
    }
    return pool;
}

template <class Engine, class Search>
void Run(benchmark::State& state, const CallPool& pool, const Engine& re, Search search) {
    if (!pool.agree) {
        state.SkipWithError(pool.why.empty() ? "a pattern did not compile" : pool.why.c_str());
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search(re, pool.texts[i]));
        if (++i == kPool)
            i = 0;
    }
}

void RegisterCallBenchmarks() {
    for (const CallPattern& pattern : kPatterns)
        for (const std::size_t length : kLengths)
            for (const bool match : {true, false}) {
                if (match && length < std::string(pattern.needle).size())
                    continue; // no room for a match
                const std::string base = "call/" + std::string(pattern.name) + "/" +
                                         std::to_string(length) + "B/" +
                                         (match ? "match" : "miss") + "/";
                const CallPattern* p = &pattern;
                benchmark::RegisterBenchmark((base + "di").c_str(),
                                             [p, length, match](benchmark::State& s) {
                                                 const CallPool& pool = PoolFor(*p, length, match);
                                                 const RWCRegexp re(p->di);
                                                 Run(s, pool, re, bench::SearchDI);
                                             });
                benchmark::RegisterBenchmark((base + "re2").c_str(),
                                             [p, length, match](benchmark::State& s) {
                                                 const CallPool& pool = PoolFor(*p, length, match);
                                                 const re2::RE2 re(p->ecma);
                                                 Run(s, pool, re, bench::SearchRE2);
                                             });
                benchmark::RegisterBenchmark((base + "pcre2").c_str(),
                                             [p, length, match](benchmark::State& s) {
                                                 const CallPool& pool = PoolFor(*p, length, match);
                                                 const bench::Pcre2 re(p->ecma);
                                                 Run(s, pool, re, bench::SearchPcre2);
                                             });
                benchmark::RegisterBenchmark((base + "std").c_str(),
                                             [p, length, match](benchmark::State& s) {
                                                 const CallPool& pool = PoolFor(*p, length, match);
                                                 const std::regex re(p->ecma);
                                                 Run(s, pool, re, bench::SearchStd);
                                             });
            }
}

const int kRegistered = (RegisterCallBenchmarks(), 0);

} // namespace
