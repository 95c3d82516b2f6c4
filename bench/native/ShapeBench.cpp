// RWCRegexp::index against RE2 and std::regex over the pattern shapes the
// syntax allows: literals short and long, classes and negated classes with
// and without repeats, consecutive classes, dot-star chains, anchors, each
// with its match planted near the end of the text or absent.
//
// Each size has a pool of distinct generated texts, and iteration i searches
// text i modulo the pool, so no search runs over a text it has just seen and
// the branch predictor cannot learn one. Before anything is timed every
// engine must find the same position and length in every text of the pool.
// std::regex is left out at 1 MiB: its backtracking takes seconds a search
// there and overflows the stack on the long runs of ".*".
#include "EnglishTexts.h"

#include "di/RWCRegexp.h"

#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Shape {
    const char* name;
    const char* di;     // as RWCRegexp reads it
    const char* ecma;   // the same for RE2 and std::regex
    const char* needle; // planted near the end of each text; null: none
};

const Shape kShapes[] = {
    {"literal_short", "quartz", "quartz", "quartz"},
    {"literal_short_absent", "jazz", "jazz", nullptr},
    {"literal_11", "grasshopper", "grasshopper", "grasshopper"},
    {"literal_16", "incomprehensible", "incomprehensible", "incomprehensible"},
    {"literal_20_absent", "counterrevolutionary", "counterrevolutionary", nullptr},
    {"class", "[0-9]", "[0-9]", "7"},
    {"class_repeat", "[0-9]+", "[0-9]+", "2026"},
    {"negated_class_repeat", "[^a-zA-Z ,.]+", "[^a-zA-Z ,.]+", "#&%"},
    {"consecutive_classes", "[aeiou][aeiou][aeiou][aeiou]", "[aeiou][aeiou][aeiou][aeiou]",
     "euouae"},
    {"class_repeat_literal", "[a-z]+ing", "[a-z]+ing", "jumping"},
    {"email", "[^ @]+@[^ @]+\\.com", "[^ @]+@[^ @]+\\.com", "mail@example.com"},
    {"word_blank_digit_absent", "[a-z]+ [0-9]", "[a-z]+ [0-9]", nullptr},
    {"price", "\\$[0-9]+\\.[0-9][0-9]", "\\$[0-9]+\\.[0-9][0-9]", "$42.99"},
    {"optional", "colou?r", "colou?r", "color"},
    {"dot", "q.u.x", "q.u.x", "qxuyx"},
    {"dot_star_chain", "fizz.*buzz.*quux", "fizz.*buzz.*quux", "fizz buzz quux"},
    {"dot_star_absent", "fizz.*buzz", "fizz.*buzz", nullptr},
    {"reference", "\\${[a-zA-Z_][a-zA-Z0-9_]*}", "\\$\\{[a-zA-Z_][a-zA-Z0-9_]*\\}", "${HOME}"},
    {"anchored_begin", "^[A-Z][a-z]+ [a-z]+", "^[A-Z][a-z]+ [a-z]+", nullptr},
    {"anchored_end", "[a-z]+\\.$", "[a-z]+\\.$", nullptr},
    {"anchored_both", "^[A-Z].*\\.$", "^[A-Z].*\\.$", nullptr},
};

struct Size {
    const char* name;
    std::size_t bytes;
    std::size_t pool; // distinct texts
};

const Size kSizes[] = {{"64B", 64, 4096}, {"4KiB", 4096, 256}, {"1MiB", 1u << 20, 8}};

struct Found {
    std::size_t at = std::string::npos;
    std::size_t length = 0;
    bool operator==(const Found& o) const { return at == o.at && length == o.length; }
};

Found SearchDI(const RWCRegexp& re, const std::string& text) {
    unsigned length = 0;
    const unsigned at = re.index(text.data(), static_cast<unsigned>(text.size()), &length, 0);
    return at == RW_NPOS ? Found{} : Found{at, length};
}

Found SearchRE2(const re2::RE2& re, const std::string& text) {
    re2::StringPiece m;
    if (!re.Match(text, 0, text.size(), re2::RE2::UNANCHORED, &m, 1))
        return Found{};
    return Found{static_cast<std::size_t>(m.data() - text.data()), m.size()};
}

Found SearchStd(const std::regex& re, const std::string& text) {
    std::match_results<std::string::const_iterator> m;
    if (!std::regex_search(text.begin(), text.end(), m, re))
        return Found{};
    return Found{static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0))};
}

// The pool of one shape and size, with whether the engines agreed on it. Only
// the pool last asked for is kept (the benchmarks of one pool run in a row),
// so the 1 MiB pools do not all stay in memory.
struct Pool {
    const Shape* shape = nullptr;
    const Size* size = nullptr;
    std::vector<std::string> texts;
    bool agree = false;
    std::string why;
};

const Pool& PoolFor(const Shape& shape, const Size& size) {
    static std::unique_ptr<Pool> pool;
    if (pool && pool->shape == &shape && pool->size == &size)
        return *pool;
    pool.reset();
    auto made = std::make_unique<Pool>();
    made->shape = &shape;
    made->size = &size;
    for (std::size_t i = 0; i < size.pool; ++i) {
        const auto seed = static_cast<std::uint32_t>(i * 7919 + size.bytes);
        std::string text = bench::EnglishText(size.bytes, seed);
        if (shape.needle)
            bench::PlantNearEnd(text, shape.needle, seed + 1);
        made->texts.push_back(std::move(text));
    }
    const RWCRegexp di(shape.di);
    const re2::RE2 re2(shape.ecma);
    const bool withStd = size.bytes <= 4096;
    std::regex std(withStd ? shape.ecma : "");
    made->agree = di.status() == RWCRegexp::OK && re2.ok();
    for (std::size_t i = 0; made->agree && i < made->texts.size(); ++i) {
        const Found a = SearchDI(di, made->texts[i]);
        const Found b = SearchRE2(re2, made->texts[i]);
        if (!(a == b) || (withStd && !(a == SearchStd(std, made->texts[i])))) {
            made->agree = false;
            made->why = "the engines disagree on text " + std::to_string(i) + ": di at " +
                        std::to_string(a.at) + " length " + std::to_string(a.length) + ", RE2 at " +
                        std::to_string(b.at) + " length " + std::to_string(b.length);
        }
    }
    pool = std::move(made);
    return *pool;
}

template <class Engine, class Search>
void Run(benchmark::State& state, const Pool& pool, const Engine& re, Search search) {
    if (!pool.agree) {
        state.SkipWithError(pool.why.empty() ? "a pattern did not compile" : pool.why.c_str());
        return;
    }
    const std::size_t count = pool.texts.size();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search(re, pool.texts[i]));
        if (++i == count)
            i = 0;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pool.size->bytes));
}

void RegisterShapeBenchmarks() {
    for (const Shape& shape : kShapes) {
        for (const Size& size : kSizes) {
            const std::string base = std::string("shape/") + shape.name + "/" + size.name + "/";
            const Shape* sh = &shape;
            const Size* sz = &size;
            benchmark::RegisterBenchmark((base + "di").c_str(), [sh, sz](benchmark::State& s) {
                const Pool& pool = PoolFor(*sh, *sz);
                const RWCRegexp re(sh->di);
                Run(s, pool, re, SearchDI);
            });
            benchmark::RegisterBenchmark((base + "re2").c_str(), [sh, sz](benchmark::State& s) {
                const Pool& pool = PoolFor(*sh, *sz);
                const re2::RE2 re(sh->ecma);
                Run(s, pool, re, SearchRE2);
            });
            if (size.bytes <= 4096)
                benchmark::RegisterBenchmark((base + "std").c_str(), [sh, sz](benchmark::State& s) {
                    const Pool& pool = PoolFor(*sh, *sz);
                    const std::regex re(sh->ecma);
                    Run(s, pool, re, SearchStd);
                });
        }
    }
}

const int kRegistered = (RegisterShapeBenchmarks(), 0);

} // namespace
