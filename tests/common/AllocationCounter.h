#pragma once
// Counts heap allocations in a test program. Using AllocationCount() links the counting
// replacement of the global operator new (AllocationCounter.cpp) into that program, so every
// allocation anywhere in the process is seen; programs that never ask keep the usual one.

namespace testing_support {

long AllocationCount();

// Allocations made while it lived, for "this allocates nothing" checks.
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    long Count() const { return AllocationCount() - start_; }

private:
    long start_;
};

} // namespace testing_support
