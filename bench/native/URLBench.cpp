// DIURL parsing against Boost.URL's parse_uri_reference on a mix of real
// URLs; one iteration parses every URL of the mix once. Before anything is
// timed, the two must name the same host and port for every URL of the mix
// that has a protocol, and for a few shapes of authority besides (user
// information, a query or fragment right after the host or port).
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

// Checked for agreement only, not timed.
const char* const kAuthorityShapes[] = {
    "http://example.com?foo=bar",
    "http://example.com#top",
    "http://local.test:80?-123",
    "http://user:pass@host/",
    "http://trusted.example:x@evil.example/",
    "https://u@c:8443/x?y#z",
};

// Whether DIURL and Boost.URL name the same host and port in text (a URL
// with a protocol; Boost.URL reads one without it as a path).
bool Agree(const char* text) {
    const DIURL di{RWCString(text)};
    auto boost = boost::urls::parse_uri_reference(text);
    return boost && boost->has_authority() && std::string(di.Host()) == boost->encoded_host() &&
           std::string(di.Port()) == boost->port();
}

bool AllAgree() {
    for (const char* text : kUrls)
        if (std::string(text).find("://") != std::string::npos && !Agree(text))
            return false;
    for (const char* text : kAuthorityShapes)
        if (!Agree(text))
            return false;
    return true;
}

// Skips the benchmark with an error when the parsers disagreed.
bool Usable(benchmark::State& state) {
    static const bool agree = AllAgree();
    if (!agree)
        state.SkipWithError("DIURL and Boost.URL disagree on a host or port");
    return agree;
}

// A new DIURL from each text, as a caller parsing a URL writes it.
void BM_URL_DI(benchmark::State& state) {
    if (!Usable(state))
        return;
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
    if (!Usable(state))
        return;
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
    if (!Usable(state))
        return;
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
