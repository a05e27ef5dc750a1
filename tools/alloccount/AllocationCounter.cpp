/*
 * Replaces the global operator new and operator delete with versions that call malloc or
 * aligned_alloc and free, and keeps running totals on the way. The forms of new meet in Allocate
 * or AllocateAligned and the forms of delete in Release, so what one side adds the other takes
 * off. The totals are relaxed atomics: updates from several threads are not lost, but a reader may
 * see one total change before another.
 */
#include "tools/alloccount/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// GCC takes the malloc/free pair inside a replaced operator new/delete for a mismatch once
// inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Only goes up. It is raised before the C library is asked, so a request that fails is counted
// too.
std::atomic<long> gAllocations{0};
std::atomic<long> gLive{0};
std::atomic<long> gBytes{0};

// Every block is counted at the size the C library really gave it, so a free takes off
// exactly what its allocation added.
void* Counted(void* p) {
    gLive.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void Release(void* p) {
    // Deleting null is legal and nothing was counted for it, so the totals must stay as they are.
    if (p == nullptr) {
        return;
    }
    gLive.fetch_sub(1, std::memory_order_relaxed);
    // The size has to be asked for while the block still exists, so this comes before free.
    gBytes.fetch_sub(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

void* Allocate(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like running out of memory, so an empty request
    // takes one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return Counted(p);
    }
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    // Rounds up to a whole multiple of the alignment: 20 bytes at alignment 16 become (20 + 15) /
    // 16 * 16 = 32. Size 0 stays 0 here and is raised to one full unit below.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) {
        return Counted(p);
    }
    throw std::bad_alloc();
}
} // namespace

long alloccount::AllocationCount() {
    return gAllocations.load(std::memory_order_relaxed);
}

long alloccount::LiveAllocations() {
    return gLive.load(std::memory_order_relaxed);
}

long alloccount::BytesInUse() {
    return gBytes.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
// The non-throwing forms too (std::stable_sort's buffer asks for one): otherwise they would
// come from the runtime's own operator new while their blocks are given back here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // This form reports failure by null; an exception leaving a noexcept function would end the
    // program.
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, align);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, align);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
// Blocks from aligned_alloc go back through plain free, so the alignment is not needed.
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
// The size passed in is ignored; Release asks the C library for the figure that was added.
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}

#pragma GCC diagnostic pop
