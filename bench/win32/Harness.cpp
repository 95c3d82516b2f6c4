#include "Harness.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

const int kRounds = 31;
const double kBatchSeconds = 0.005;

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Seconds(const Case& c, long n) {
    const double start = Now();
    c.run(n);
    return Now() - start;
}

// The batch size that takes about kBatchSeconds.
long Calibrate(const Case& c) {
    long n = 1;
    for (;;) {
        const double s = Seconds(c, n);
        if (s >= kBatchSeconds / 4 || n >= (1L << 30))
            return std::max(
                1L, static_cast<long>(static_cast<double>(n) * kBatchSeconds / std::max(s, 1e-9)));
        n *= 4;
    }
}

} // namespace

void RunGroup(const std::vector<Case>& group) {
    std::vector<long> batch;
    for (const Case& c : group)
        batch.push_back(Calibrate(c));
    std::vector<std::vector<double>> samples(group.size());
    for (int round = 0; round < kRounds; ++round)
        for (std::size_t i = 0; i < group.size(); ++i)
            samples[i].push_back(Seconds(group[i], batch[i]) * 1e9 / static_cast<double>(batch[i]));
    for (std::size_t i = 0; i < group.size(); ++i) {
        std::vector<double>& s = samples[i];
        std::nth_element(s.begin(), s.begin() + s.size() / 2, s.end());
        std::printf("%s,%.3f\n", group[i].name.c_str(), s[s.size() / 2]);
    }
    std::fflush(stdout);
}

} // namespace bench
