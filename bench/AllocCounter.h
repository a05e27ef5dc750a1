#pragma once
// Allocations per iteration in a benchmark, from the shared counting operator new.

#include "tools/alloccount/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

inline uint64_t AllocationCount() {
    return static_cast<uint64_t>(alloccount::AllocationCount());
}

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
