// DIURL parsing against Boost.URL's parse_uri_reference on a mix of real
// URLs; one iteration parses every URL of the mix once.
#include "di/DIURL.h"

#include <benchmark/benchmark.h>
#include <boost/url/parse.hpp>

#include <string>
#include <vector>

namespace {

const char* const kUrls[] = {
    "http://www.example.com/index.html",
    "https://github.com/google/benchmark/blob/main/README.md",
    "ftp://ftp.debian.org:21/debian/dists/bookworm/Release",
    "http://localhost:8080/api/v1/users?id=42&sort=name",
    "https://en.wikipedia.org/wiki/Uniform_Resource_Locator",
    "/relative/path/to/file.txt",
    "http://192.168.0.1:80/",
    "https://docs.python.org/3/library/urllib.parse.html#module-urllib.parse",
    "http://intranet:8000/cgi-bin/report.cgi?year=2026&month=12",
    "images/logo.png",
};

const std::size_t kUrlCount = sizeof kUrls / sizeof kUrls[0];

// A new DIURL from each text, as a caller parsing a URL writes it.
void BM_URL_DI(benchmark::State& state) {
    std::vector<RWCString> texts(kUrls, kUrls + kUrlCount);
    for (auto _ : state) {
        for (const RWCString& text : texts) {
            DIURL url(text);
            benchmark::DoNotOptimize(url.Host());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kUrlCount));
}
BENCHMARK(BM_URL_DI)->Name("url/parse/di");

// One DIURL parsing each text in turn (its buffers are reused).
void BM_URL_DIReused(benchmark::State& state) {
    std::vector<RWCString> texts(kUrls, kUrls + kUrlCount);
    DIURL url;
    for (auto _ : state) {
        for (const RWCString& text : texts) {
            url.URL(text);
            benchmark::DoNotOptimize(url.Host());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kUrlCount));
}
BENCHMARK(BM_URL_DIReused)->Name("url/parse_reused/di");

// Boost.URL's view over the text: no copy, no allocation.
void BM_URL_Boost(benchmark::State& state) {
    std::vector<std::string> texts(kUrls, kUrls + kUrlCount);
    for (auto _ : state) {
        for (const std::string& text : texts) {
            auto url = boost::urls::parse_uri_reference(text);
            benchmark::DoNotOptimize(url->encoded_host());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kUrlCount));
}
BENCHMARK(BM_URL_Boost)->Name("url/parse/boost");

} // namespace
