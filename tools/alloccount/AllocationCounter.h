#pragma once
// Counts heap allocations in a test, benchmark or soak program. Calling AllocationCount() links the
// counting replacement of the global operator new (AllocationCounter.cpp) into the program,
// so every allocation anywhere in the process is seen; programs that never ask keep the usual
// operator new.

namespace alloccount {

long AllocationCount();
// Blocks from operator new not yet given back, and the bytes they hold: the heap in use by
// everything that allocates through new (the C library's own users, such as SQLite and
// Bullet, are not counted).
long LiveAllocations();
long BytesInUse();

// Allocations made while it lived, for "this allocates nothing" checks.
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    long Count() const { return AllocationCount() - start_; }

private:
    long start_;
};

} // namespace alloccount
