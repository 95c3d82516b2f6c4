// A small timing harness for the Windows benchmarks (Google Benchmark is not
// built for MinGW here). Cases of one group run side by side: each round
// times one batch of every case in turn, and a case's result is the median
// ns per operation over the rounds, so a slow moment of the machine touches
// every case of the group alike.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Case {
    std::string name;
    std::function<void(long)> run; // runs the operation n times
};

/// Times every case of the group and prints one "name,ns_per_op" line each.
void RunGroup(const std::vector<Case>& group);

/// Keeps the compiler from dropping a result it sees no use of.
template <typename T> inline void Keep(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

} // namespace bench
