// DIVariableVector::Substitute with the default ${NAME} syntax against the
// scan a caller would write instead: find "${", find "}", look the name up in
// an unordered_map, append. Texts: empty, one short line with two
// references, and 4 KiB, 64 KiB and 4 MiB of prose with a reference every 40
// bytes or so (one in eight to a name the vector does not hold), each with
// 10 and with 1000 variables. Each size has a pool of distinct texts, taken
// in turn; both sides must give the same result on every text first.
//
// Then prose without a reference (no '$' at all) of 64 B, 4 KiB, 64 KiB and
// 4 MiB against memchr for '$' over it, the least a search for references
// reads, and against memchr followed by the copy of the text that a result
// of its own holds.
#include "EnglishTexts.h"

#include "di/DIVariableVector.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Size {
    const char* name;
    std::size_t bytes; // 0: empty; 1: the short line
    std::size_t pool;
};

const Size kSizes[] = {{"empty", 0, 1},
                       {"short", 1, 1024},
                       {"4KiB", 4096, 256},
                       {"64KiB", 65536, 32},
                       {"4MiB", 4u << 20, 2}};
const unsigned kVariableCounts[] = {10, 1000};

std::string NameOf(unsigned i) {
    return "VAR_" + std::to_string(i);
}

// Prose of about n bytes with a reference after every few words.
std::string ReferenceText(std::size_t n, unsigned variables, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<unsigned> pick(0, variables * 8 / 7);
    if (n == 1) // one short line, two references
        return "Dear ${" + NameOf(pick(rng) % variables) + "}, your order ships to ${" +
               NameOf(pick(rng) % variables) + "}.";
    const std::string prose = bench::EnglishText(n, seed);
    std::string s;
    s.reserve(n + 64);
    std::size_t from = 0;
    while (from < prose.size()) {
        std::size_t cut = prose.find(' ', from + 28);
        if (cut == std::string::npos)
            cut = prose.size();
        s.append(prose, from, cut - from);
        s += " ${" + NameOf(pick(rng)) + "}"; // above variables - 1: unknown
        from = cut;
    }
    return s;
}

std::string HandScan(const std::string& text,
                     const std::unordered_map<std::string, std::string>& values) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t p = 0;
    for (;;) {
        const std::size_t open = text.find("${", p);
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find('}', open + 2);
        if (close == std::string::npos)
            break;
        const auto found = values.find(text.substr(open + 2, close - open - 2));
        out.append(text, p, open - p);
        if (found != values.end())
            out += found->second;
        else
            out.append(text, open, close + 1 - open);
        p = close + 1;
    }
    out.append(text, p, std::string::npos);
    return out;
}

struct Pool {
    std::vector<RWCString> texts;
    std::vector<std::string> plain;
    DIVariableVector vector;
    std::unordered_map<std::string, std::string> map;
    bool agree = true;
    std::size_t bytes = 0;
};

const Pool& PoolFor(const Size& size, unsigned variables) {
    static std::unique_ptr<Pool> pool;
    static const Size* lastSize = nullptr;
    static unsigned lastVariables = 0;
    if (pool && lastSize == &size && lastVariables == variables)
        return *pool;
    pool.reset();
    auto made = std::make_unique<Pool>();
    for (unsigned i = 0; i < variables; ++i) {
        const std::string value = "value of variable " + std::to_string(i);
        made->vector.Append(RWCString(NameOf(i).c_str()), RWCString(value.c_str()));
        made->map.emplace(NameOf(i), value);
    }
    for (std::size_t i = 0; i < size.pool; ++i) {
        const std::string text =
            size.bytes == 0 ? std::string()
                            : ReferenceText(size.bytes, variables,
                                            static_cast<std::uint32_t>(i * 104729 + size.bytes));
        made->plain.push_back(text);
        made->texts.emplace_back(text.data(), static_cast<unsigned>(text.size()));
        made->bytes += text.size();
        const RWCString di = made->vector.Substitute(made->texts.back());
        if (std::string(di.data(), di.length()) != HandScan(text, made->map))
            made->agree = false;
    }
    made->bytes /= size.pool;
    pool = std::move(made);
    lastSize = &size;
    lastVariables = variables;
    return *pool;
}

void RegisterSubstituteBenchmarks() {
    for (const Size& size : kSizes) {
        for (unsigned variables : kVariableCounts) {
            const std::string base =
                std::string("substitute/") + size.name + "/" + std::to_string(variables) + "vars/";
            const Size* sz = &size;
            benchmark::RegisterBenchmark(
                (base + "di").c_str(), [sz, variables](benchmark::State& s) {
                    const Pool& pool = PoolFor(*sz, variables);
                    if (!pool.agree)
                        return s.SkipWithError("Substitute and the hand scan disagree");
                    std::size_t i = 0;
                    for (auto _ : s) {
                        RWCString out = pool.vector.Substitute(pool.texts[i]);
                        benchmark::DoNotOptimize(out.data());
                        if (++i == pool.texts.size())
                            i = 0;
                    }
                    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * pool.bytes));
                });
            benchmark::RegisterBenchmark(
                (base + "hand_scan").c_str(), [sz, variables](benchmark::State& s) {
                    const Pool& pool = PoolFor(*sz, variables);
                    if (!pool.agree)
                        return s.SkipWithError("Substitute and the hand scan disagree");
                    std::size_t i = 0;
                    for (auto _ : s) {
                        std::string out = HandScan(pool.plain[i], pool.map);
                        benchmark::DoNotOptimize(out.data());
                        if (++i == pool.plain.size())
                            i = 0;
                    }
                    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * pool.bytes));
                });
        }
    }
}

struct PlainSize {
    const char* name;
    std::size_t bytes;
    std::size_t pool;
};

const PlainSize kPlainSizes[] = {
    {"64B", 64, 4096}, {"4KiB", 4096, 256}, {"64KiB", 65536, 32}, {"4MiB", 4u << 20, 2}};

struct PlainPool {
    std::vector<RWCString> texts;
    DIVariableVector vector;
    bool unchanged = true;
    std::size_t bytes = 0;
};

const PlainPool& PlainPoolFor(const PlainSize& size) {
    static std::unique_ptr<PlainPool> pool;
    static const PlainSize* last = nullptr;
    if (pool && last == &size)
        return *pool;
    pool.reset();
    auto made = std::make_unique<PlainPool>();
    for (unsigned i = 0; i < 10; ++i)
        made->vector.Append(RWCString(NameOf(i).c_str()), RWCString("value"));
    for (std::size_t i = 0; i < size.pool; ++i) {
        const std::string text =
            bench::EnglishText(size.bytes, static_cast<std::uint32_t>(i * 7919 + size.bytes));
        made->texts.emplace_back(text.data(), static_cast<unsigned>(text.size()));
        made->bytes += text.size();
        if (text.find('$') != std::string::npos ||
            made->vector.Substitute(made->texts.back()) != made->texts.back())
            made->unchanged = false;
    }
    made->bytes /= size.pool;
    pool = std::move(made);
    last = &size;
    return *pool;
}

template <typename Body> void RegisterPlain(const PlainSize& size, const char* side, Body body) {
    const PlainSize* sz = &size;
    benchmark::RegisterBenchmark(
        (std::string("substitute/no_reference/") + size.name + "/" + side).c_str(),
        [sz, body](benchmark::State& s) {
            const PlainPool& pool = PlainPoolFor(*sz);
            if (!pool.unchanged)
                return s.SkipWithError("a text holds '$' or Substitute changed it");
            std::size_t i = 0;
            for (auto _ : s) {
                body(pool, pool.texts[i]);
                if (++i == pool.texts.size())
                    i = 0;
            }
            s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * pool.bytes));
        });
}

void RegisterNoReferenceBenchmarks() {
    for (const PlainSize& size : kPlainSizes) {
        RegisterPlain(size, "di", [](const PlainPool& pool, const RWCString& text) {
            RWCString out = pool.vector.Substitute(text);
            benchmark::DoNotOptimize(out.data());
        });
        RegisterPlain(size, "memchr", [](const PlainPool&, const RWCString& text) {
            benchmark::DoNotOptimize(std::memchr(text.data(), '$', text.length()));
        });
        RegisterPlain(size, "memchr_copy", [](const PlainPool&, const RWCString& text) {
            const void* found = std::memchr(text.data(), '$', text.length());
            benchmark::DoNotOptimize(found);
            std::string out(text.data(), text.length());
            benchmark::DoNotOptimize(out.data());
        });
    }
}

const int kRegistered = (RegisterSubstituteBenchmarks(), RegisterNoReferenceBenchmarks(), 0);

} // namespace
