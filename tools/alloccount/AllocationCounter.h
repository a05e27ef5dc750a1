#pragma once
// Counts heap allocations in a test or benchmark program. Calling AllocationCount() links the
// counting replacement of the global operator new (AllocationCounter.cpp) into the program,
// so every allocation anywhere in the process is seen; programs that never ask keep the usual
// operator new.

namespace alloccount {

long AllocationCount();

// Allocations made while it lived, for "this allocates nothing" checks.
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    long Count() const { return AllocationCount() - start_; }

private:
    long start_;
};

} // namespace alloccount
