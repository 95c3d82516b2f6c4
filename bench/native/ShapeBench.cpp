// RWCRegexp::index against RE2, PCRE2 with its JIT and std::regex over the
// pattern shapes the syntax allows: literals short and long, classes and
// negated classes with and without repeats, consecutive classes, letters
// spelled in both cases, dot-star chains, runs of one byte, anchors, each
// with its match planted near the end of the text or absent. Then what
// building each pattern costs: its time, and the heap bytes it keeps.
//
// Each size has a pool of distinct generated texts, and iteration i searches
// text i modulo the pool, so no search runs over a text it has just seen and
// the branch predictor cannot learn one. Before anything is timed RWCRegexp,
// RE2 and std::regex must find the same position and length in every text
// of the pool. PCRE2 answers leftmost-first, not leftmost-longest: its row
// is timed only where its answers are the same on every text, and skipped
// (saying so) where they are not. std::regex is left out at 1 MiB: its
// backtracking takes seconds a search there and overflows the stack on the
// long runs of ".*".
#include "EnglishTexts.h"
#include "Engines.h"
#include "HeapCount.h"

#include "di/RWCRegexp.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using bench::Disagree;
using bench::Found;
using bench::Pcre2;
using bench::SearchDI;
using bench::SearchPcre2;
using bench::SearchRE2;
using bench::SearchStd;

struct Shape {
    std::string name;
    std::string di;     // as RWCRegexp reads it
    std::string ecma;   // the same for RE2, PCRE2 and std::regex
    std::string needle; // planted near the end of each text; empty: none
    // Rewrites each generated text (with its seed) before the needle goes in.
    void (*reshape)(std::string&, std::uint32_t) = nullptr;
    bool searched = true;     // false: only its building is measured
    std::size_t minBytes = 0; // searched on texts of at least this size only
};

// The phrase with every letter as a class of its two cases, "[Tt][Hh][Ee]".
std::string BothCases(const std::string& phrase) {
    std::string out;
    for (const char c : phrase) {
        if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            out += '[';
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out += ']';
        } else if (c == '.') {
            out += "\\.";
        } else {
            out += c;
        }
    }
    return out;
}

// Runs of 49 'a' with one other byte between them, and no other 'a': a
// pattern of 50 'a' never matches, though nearly every place begins a run.
void RunsOf49(std::string& text, std::uint32_t seed) {
    std::mt19937 rng(seed);
    for (char& c : text)
        if (c == 'a')
            c = 'e';
    for (std::size_t p = 0; p + 50 <= text.size(); p += 50 + rng() % 4)
        text.replace(p, 49, 49, 'a');
}

// Prose with digits where the last letter of about one word in five was:
// digits are common but never follow a blank, and '0' is half of them.
void DigitsInWords(std::string& text, std::uint32_t seed) {
    std::mt19937 rng(seed);
    for (std::size_t p = 1; p + 1 < text.size(); ++p) {
        const bool wordEnd = text[p] >= 'a' && text[p] <= 'z' && text[p - 1] >= 'a' &&
                             text[p - 1] <= 'z' && (text[p + 1] < 'a' || text[p + 1] > 'z');
        if (wordEnd && rng() % 5 == 0)
            text[p] = rng() % 2 == 0 ? '0' : static_cast<char>('1' + rng() % 9);
    }
}

// A plain literal of n bytes of prose, the same in every syntax.
std::string ProseLiteral(std::size_t n) {
    std::string lit = bench::EnglishText(n, static_cast<std::uint32_t>(n) * 31u);
    for (char& c : lit)
        if (c == '.')
            c = ';';
    return lit;
}

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = [] {
        const std::string phrase =
            "the connection to the database server was refused by the remote hosts.";
        const std::string loud =
            "The Connection To The Database Server Was Refused By The Remote Hosts.";
        const std::string phrase300 =
            "the connection to the database server was refused by the remote host, and the "
            "client gave up after three attempts; the operator was told to look at the firewall "
            "rules, the certificate of the server and the name the client asked for, then to "
            "try again after the maintenance window of the night had passed without any error.";
        std::string loud300 = phrase300;
        for (std::size_t k = 0; k < loud300.size(); k += 3)
            loud300[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(loud300[k])));
        std::string lit4k = bench::EnglishText(4096, 4096);
        for (char& c : lit4k)
            if (c == '.')
                c = ';'; // a plain literal in every syntax
        return std::vector<Shape>{
            {"literal_short", "quartz", "quartz", "quartz"},
            {"literal_short_absent", "jazz", "jazz", ""},
            {"literal_11", "grasshopper", "grasshopper", "grasshopper"},
            {"literal_16", "incomprehensible", "incomprehensible", "incomprehensible"},
            {"literal_20_absent", "counterrevolutionary", "counterrevolutionary", ""},
            {"class", "[0-9]", "[0-9]", "7"},
            {"class_repeat", "[0-9]+", "[0-9]+", "2026"},
            {"negated_class_repeat", "[^a-zA-Z ,.]+", "[^a-zA-Z ,.]+", "#&%"},
            {"consecutive_classes", "[aeiou][aeiou][aeiou][aeiou]", "[aeiou][aeiou][aeiou][aeiou]",
             "euouae"},
            {"class_repeat_literal", "[a-z]+ing", "[a-z]+ing", "jumping"},
            {"email", "[^ @]+@[^ @]+\\.com", "[^ @]+@[^ @]+\\.com", "mail@example.com"},
            {"word_blank_digit_absent", "[a-z]+ [0-9]", "[a-z]+ [0-9]", ""},
            {"price", "\\$[0-9]+\\.[0-9][0-9]", "\\$[0-9]+\\.[0-9][0-9]", "$42.99"},
            {"optional", "colou?r", "colou?r", "color"},
            {"dot", "q.u.x", "q.u.x", "qxuyx"},
            {"dot_star_chain", "fizz.*buzz.*quux", "fizz.*buzz.*quux", "fizz buzz quux"},
            {"dot_star_absent", "fizz.*buzz", "fizz.*buzz", ""},
            {"reference", "\\${[a-zA-Z_][a-zA-Z0-9_]*}", "\\$\\{[a-zA-Z_][a-zA-Z0-9_]*\\}",
             "${HOME}"},
            {"anchored_begin", "^[A-Z][a-z]+ [a-z]+", "^[A-Z][a-z]+ [a-z]+", ""},
            {"anchored_end", "[a-z]+\\.$", "[a-z]+\\.$", ""},
            {"anchored_both", "^[A-Z].*\\.$", "^[A-Z].*\\.$", ""},
            {"both_cases_word", "[Ee][Rr][Rr][Oo][Rr]", "[Ee][Rr][Rr][Oo][Rr]", "ERROR"},
            {"both_cases_phrase_70", BothCases(phrase), BothCases(phrase), loud},
            {"leading_dot_star_absent", ".*zqx", ".*zqx", ""},
            {"leading_dot_star_late", ".*foo", ".*foo", "foo"},
            {"run_50_in_runs_of_49", std::string(50, 'a'), std::string(50, 'a'), "", RunsOf49},
            {"classes_around_byte", "[0-9][0-9][0-9]-[0-9][0-9][0-9][0-9]",
             "[0-9][0-9][0-9]-[0-9][0-9][0-9][0-9]", "555-0123"},
            {"word_blank_digit_common_absent", "[a-z]+ [0-9]", "[a-z]+ [0-9]", "", DigitsInWords},
            {"hex", "0x[0-9a-fA-F]+", "0x[0-9a-fA-F]+", "0x1F3a"},
            {"hex_among_digits", "0x[0-9a-fA-F]+", "0x[0-9a-fA-F]+", "0x1F3a", DigitsInWords},
            {"quoted", "\"[^\"]*\"", "\"[^\"]*\"", "\"a quoted text\""},
            {"both_cases_phrase_300", BothCases(phrase300), BothCases(phrase300), loud300, nullptr,
             true, 4096},
            {"literal_1KiB_in_1MiB", ProseLiteral(1024), ProseLiteral(1024), ProseLiteral(1024),
             nullptr, true, 1u << 20},
            {"literal_4KiB_in_1MiB", ProseLiteral(4096), ProseLiteral(4096), ProseLiteral(4096),
             nullptr, true, 1u << 20},
            {"literal_16KiB_in_1MiB", ProseLiteral(16384), ProseLiteral(16384), ProseLiteral(16384),
             nullptr, true, 1u << 20},
            {"literal_50", "the government of the village found the important", "", "", nullptr,
             false},
            {"literal_200", std::string(bench::EnglishText(200, 200)).replace(199, 1, ";"), "", "",
             nullptr, false},
            {"literal_4KiB", lit4k, "", "", nullptr, false},
        };
    }();
    return shapes;
}

struct Size {
    const char* name;
    std::size_t bytes;
    std::size_t pool; // distinct texts
};

const Size kSizes[] = {{"64B", 64, 4096}, {"4KiB", 4096, 256}, {"1MiB", 1u << 20, 8}};

// The pool of one shape and size, with whether the engines agreed on it. Only
// the pool last asked for is kept (the benchmarks of one pool run in a row),
// so the 1 MiB pools do not all stay in memory.
struct Pool {
    const Shape* shape = nullptr;
    const Size* size = nullptr;
    std::vector<std::string> texts;
    bool agree = false;
    std::string why;
    bool pcre2Agrees = false;
    std::string pcre2Why;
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
        if (shape.reshape)
            shape.reshape(text, seed);
        if (!shape.needle.empty())
            bench::PlantNearEnd(text, shape.needle, seed + 1);
        made->texts.push_back(std::move(text));
    }
    const RWCRegexp di(shape.di.c_str());
    const re2::RE2 re2(shape.ecma);
    const Pcre2 pcre2(shape.ecma);
    const bool withStd = size.bytes <= 4096;
    std::regex std(withStd ? shape.ecma : "");
    made->agree = di.status() == RWCRegexp::OK && re2.ok();
    made->pcre2Agrees = made->agree && pcre2.ok();
    if (!pcre2.ok())
        made->pcre2Why = "PCRE2 did not compile the pattern";
    for (std::size_t i = 0; made->agree && i < made->texts.size(); ++i) {
        const Found a = SearchDI(di, made->texts[i]);
        const Found b = SearchRE2(re2, made->texts[i]);
        if (!(a == b)) {
            made->agree = false;
            made->why = Disagree("RE2", i, a, b);
        } else if (withStd && !(a == SearchStd(std, made->texts[i]))) {
            made->agree = false;
            made->why = Disagree("std::regex", i, a, SearchStd(std, made->texts[i]));
        }
        if (made->pcre2Agrees && !(a == SearchPcre2(pcre2, made->texts[i]))) {
            made->pcre2Agrees = false;
            made->pcre2Why = "PCRE2's leftmost-first answer differs: " +
                             Disagree("PCRE2", i, a, SearchPcre2(pcre2, made->texts[i]));
        }
    }
    made->pcre2Agrees = made->pcre2Agrees && made->agree;
    pool = std::move(made);
    return *pool;
}

template <class Engine, class Search>
void Run(benchmark::State& state, const Pool& pool, bool agree, const std::string& why,
         const Engine& re, Search search) {
    if (!agree) {
        state.SkipWithError(why.empty() ? "a pattern did not compile" : why.c_str());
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

// The heap bytes an object built by make() keeps, reported as the time of
// one iteration (1 ns a byte) so that it reads as a row like the others.
template <class Make> void Kept(benchmark::State& state, Make make) {
    for (auto _ : state) {
        const std::size_t before = bench::HeapBytesLive();
        auto made = make();
        const std::size_t after = bench::HeapBytesLive();
        state.SetIterationTime(static_cast<double>(after - before + made.second) * 1e-9);
        benchmark::DoNotOptimize(made.first);
    }
}

void RegisterShapeBenchmarks() {
    for (const Shape& shape : Shapes()) {
        for (const Size& size : kSizes) {
            if (!shape.searched)
                break;
            if (size.bytes < shape.minBytes)
                continue;
            const std::string base = "shape/" + shape.name + "/" + size.name + "/";
            const Shape* sh = &shape;
            const Size* sz = &size;
            benchmark::RegisterBenchmark((base + "di").c_str(), [sh, sz](benchmark::State& s) {
                const Pool& pool = PoolFor(*sh, *sz);
                const RWCRegexp re(sh->di.c_str());
                Run(s, pool, pool.agree, pool.why, re, SearchDI);
            });
            benchmark::RegisterBenchmark((base + "re2").c_str(), [sh, sz](benchmark::State& s) {
                const Pool& pool = PoolFor(*sh, *sz);
                const re2::RE2 re(sh->ecma);
                Run(s, pool, pool.agree, pool.why, re, SearchRE2);
            });
            benchmark::RegisterBenchmark((base + "pcre2").c_str(), [sh, sz](benchmark::State& s) {
                const Pool& pool = PoolFor(*sh, *sz);
                const Pcre2 re(sh->ecma);
                Run(s, pool, pool.pcre2Agrees, pool.pcre2Why, re, SearchPcre2);
            });
            if (size.bytes <= 4096)
                benchmark::RegisterBenchmark((base + "std").c_str(), [sh, sz](benchmark::State& s) {
                    const Pool& pool = PoolFor(*sh, *sz);
                    const std::regex re(sh->ecma);
                    Run(s, pool, pool.agree, pool.why, re, SearchStd);
                });
        }
        // Building the pattern, and what it keeps.
        const Shape* sh = &shape;
        const std::string ecma = shape.ecma.empty() ? shape.di : shape.ecma;
        const std::string base = "compile/" + shape.name + "/";
        benchmark::RegisterBenchmark((base + "di").c_str(), [sh](benchmark::State& s) {
            for (auto _ : s) {
                const RWCRegexp re(sh->di.c_str());
                benchmark::DoNotOptimize(re.status());
            }
        });
        benchmark::RegisterBenchmark((base + "re2").c_str(), [ecma](benchmark::State& s) {
            for (auto _ : s) {
                const re2::RE2 re(ecma);
                benchmark::DoNotOptimize(re.ok());
            }
        });
        benchmark::RegisterBenchmark((base + "pcre2").c_str(), [ecma](benchmark::State& s) {
            for (auto _ : s) {
                const Pcre2 re(ecma);
                benchmark::DoNotOptimize(re.code);
            }
        });
        const std::string kept = "kept/" + shape.name + "/";
        benchmark::RegisterBenchmark((kept + "di").c_str(),
                                     [sh](benchmark::State& s) {
                                         Kept(s, [sh] {
                                             auto re = std::make_unique<RWCRegexp>(sh->di.c_str());
                                             return std::make_pair(std::move(re),
                                                                   static_cast<std::size_t>(0));
                                         });
                                     })
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark((kept + "re2").c_str(),
                                     [ecma](benchmark::State& s) {
                                         Kept(s, [ecma] {
                                             auto re = std::make_unique<re2::RE2>(ecma);
                                             return std::make_pair(std::move(re),
                                                                   static_cast<std::size_t>(0));
                                         });
                                     })
            ->UseManualTime()
            ->Iterations(1);
        // PCRE2 allocates with malloc, not operator new: its own count.
        benchmark::RegisterBenchmark((kept + "pcre2").c_str(),
                                     [ecma](benchmark::State& s) {
                                         Kept(s, [ecma] {
                                             auto re = std::make_unique<Pcre2>(ecma);
                                             const std::size_t size = re->size();
                                             return std::make_pair(std::move(re), size);
                                         });
                                     })
            ->UseManualTime()
            ->Iterations(1);
    }
}

const int kRegistered = (RegisterShapeBenchmarks(), 0);

} // namespace
