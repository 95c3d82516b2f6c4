// The text utilities of the portable core: command-line parsing, ${NAME}
// substitution against copying the same bytes, and DIReplace and
// DICompressPath at two sizes, whose times must grow with the size alone.
#include "BenchTexts.h"

#include "di/DICommandLine.h"
#include "di/DICompressPath.h"
#include "di/DIReplace.h"
#include "di/DIVariableVector.h"
#include "di/RWCRegexp.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Command line ---------------------------------------------------------

void BM_CommandLine(benchmark::State& state) {
    const std::string line = bench::HundredArgumentLine();
    if (DICommandLine(line.c_str()).Arguments() != 100) {
        state.SkipWithError("the line does not hold 100 arguments");
        return;
    }
    for (auto _ : state) {
        DICommandLine args(line.c_str());
        benchmark::DoNotOptimize(args.Arguments());
    }
}
BENCHMARK(BM_CommandLine)->Name("cmdline/parse100/di");

// The floor: the same line cut at blanks into strings, with no quoting rules.
void BM_CommandLineSplit(benchmark::State& state) {
    const std::string line = bench::HundredArgumentLine();
    for (auto _ : state) {
        std::vector<std::string> args;
        std::string::size_type p = 0;
        while (p < line.size()) {
            const std::string::size_type q = std::min(line.find(' ', p), line.size());
            args.emplace_back(line, p, q - p);
            p = q + 1;
        }
        benchmark::DoNotOptimize(args.data());
    }
}
BENCHMARK(BM_CommandLineSplit)->Name("cmdline/parse100/split_at_blanks");

// ---- Substitution ---------------------------------------------------------

// 1 MiB of prose with a reference to one of 100 variables every 512 bytes.
std::string SubstitutionText() {
    const std::string prose = "lorem $ ipsum {dolor} sit_amet, ";
    std::string text;
    text.reserve(1u << 20);
    for (int i = 0; text.size() < (1u << 20); ++i) {
        while (text.size() % 512 < 480)
            text += prose.substr(0, 480 - text.size() % 512);
        const std::string ref = "${VARIABLE_" + std::to_string(i % 100) + "}";
        text += ref + std::string(32 - ref.size(), ' ');
    }
    text.resize(1u << 20);
    return text;
}

void BM_Substitute(benchmark::State& state) {
    DIVariableVector variables;
    for (int i = 0; i < 100; ++i)
        variables.Append(RWCString("VARIABLE_" + std::to_string(i)),
                         RWCString("value number " + std::to_string(i)));
    const RWCString text(SubstitutionText());
    if (variables.Substitute(text).index("${VARIABLE_", 11, 0) != RW_NPOS) {
        state.SkipWithError("references were left");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(variables.Substitute(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.length()));
}
BENCHMARK(BM_Substitute)->Name("substitute/1MiB_100vars/di");

// The floor: a copy of the same 1 MiB into a new string.
void BM_CopyMiB(benchmark::State& state) {
    const RWCString text(SubstitutionText());
    for (auto _ : state) {
        RWCString copy(text.data(), text.length());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.length()));
}
BENCHMARK(BM_CopyMiB)->Name("substitute/1MiB_100vars/copy");

// ---- Replacement and path tidying at two sizes ----------------------------

// Runs f on a fresh copy of input each iteration; the copy is not timed.
template <typename F> void OnCopies(benchmark::State& state, const std::string& input, F f) {
    const RWCString original(input);
    for (auto _ : state) {
        state.PauseTiming();
        RWCString text(original);
        state.ResumeTiming();
        f(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

std::string Repeated(const std::string& unit, std::size_t n) {
    std::string s;
    while (s.size() + unit.size() <= n)
        s += unit;
    return s;
}

// Each replacement by a shorter text makes the next occurrence: "aaa...ab"
// with "ab" -> "b" ends as "b" after as many replacements as there are a's.
void BM_ReplaceCascade(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    OnCopies(state, std::string(n - 1, 'a') + "b", [](RWCString& t) { DIReplace("ab", "b", t); });
}

// Many separate occurrences, each replaced once: every '%' doubled.
void BM_ReplaceOnePass(benchmark::State& state) {
    OnCopies(state, Repeated("50% off, ", static_cast<std::size_t>(state.range(0))),
             [](RWCString& t) { DIReplace("%", "%%", t); });
}

// A same-length replacement that moves the b to the front one step at a time.
void BM_ReplaceShift(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    OnCopies(state, std::string(n - 1, 'a') + "b", [](RWCString& t) { DIReplace("ab", "ba", t); });
}

// 1 MiB of a's ending in from, which is a's then "ba": every a read leaves
// all of from but its last two characters matched. The time must not grow
// with from's length (10 or 1000 bytes).
void BM_ReplaceLongFrom(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::string from = std::string(n - 2, 'a') + "ba";
    OnCopies(state, std::string((1u << 20) - n, 'a') + from,
             [&from](RWCString& t) { DIReplace(from.c_str(), "c", t); });
}

// A path of many "dir/../" steps, removed by the usual pattern.
void BM_CompressParent(benchmark::State& state) {
    const RWCRegexp parent("[^/]+/\\.\\./");
    OnCopies(state, "a/" + Repeated("dir/../", static_cast<std::size_t>(state.range(0))),
             [&parent](RWCString& t) { DICompressPath('/', parent, t); });
}

// A path of many "/./" steps.
void BM_CompressDot(benchmark::State& state) {
    const RWCRegexp none("[^/]+/\\.\\./");
    OnCopies(state, "a" + Repeated("/.", static_cast<std::size_t>(state.range(0))) + "/b",
             [&none](RWCString& t) { DICompressPath('/', none, t); });
}

// The small size and 16 times it: linear costs give the same time per byte.
BENCHMARK(BM_ReplaceCascade)->Name("replace/cascade")->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_ReplaceOnePass)->Name("replace/one_pass")->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_ReplaceShift)->Name("replace/shift")->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_ReplaceLongFrom)->Name("replace/long_from")->Arg(10)->Arg(1000);
BENCHMARK(BM_CompressParent)->Name("compress/parent")->Arg(16 << 10)->Arg(256 << 10);
BENCHMARK(BM_CompressDot)->Name("compress/dot")->Arg(16 << 10)->Arg(256 << 10);

} // namespace
