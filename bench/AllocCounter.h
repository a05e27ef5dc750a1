#pragma once
// Counts heap allocations in a benchmark program: the program's global operator new is
// replaced (AllocCounter.cpp), so every allocation anywhere in the process is seen.

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

uint64_t AllocationCount();

// Reports allocations per iteration as the counter "allocs/iter" over the timed loop.
class AllocationScope {
public:
    explicit AllocationScope(benchmark::State& state) : state_(state), start_(AllocationCount()) {}
    ~AllocationScope() {
        const auto n = static_cast<double>(AllocationCount() - start_);
        state_.counters["allocs/iter"] =
            benchmark::Counter(n / static_cast<double>(state_.iterations()));
    }

private:
    benchmark::State& state_;
    uint64_t start_;
};

} // namespace bench
