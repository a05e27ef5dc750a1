#pragma once
// std::atomic<std::shared_ptr<T>> where the standard library has it; on the libc++ of the web
// build's toolchain, which lacks it, a shared_ptr behind a lock with the same members the game
// uses (load, store, compare_exchange_weak). The web build has one thread, so its lock is
// never contended.

#include <memory>

#include <atomic>
#include <mutex>
#include <utility>

namespace platform {
namespace portable {
template <class T> class LockedSharedPtr {
public:
    LockedSharedPtr() = default;
    LockedSharedPtr(std::shared_ptr<T> value) : value_(std::move(value)) {}
    LockedSharedPtr(const LockedSharedPtr&) = delete;
    LockedSharedPtr& operator=(const LockedSharedPtr&) = delete;

    std::shared_ptr<T> load() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    void store(std::shared_ptr<T> value) {
        std::shared_ptr<T> old; // released after the lock
        std::lock_guard<std::mutex> lock(mutex_);
        old = std::exchange(value_, std::move(value));
    }
    // As the standard's: equal means the same pointer owned the same way; on failure
    // `expected` becomes the current value.
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
        std::shared_ptr<T> old;
        std::lock_guard<std::mutex> lock(mutex_);
        if (value_ == expected && !value_.owner_before(expected) &&
            !expected.owner_before(value_)) {
            old = std::exchange(value_, std::move(desired));
            return true;
        }
        expected = value_;
        return false;
    }
    bool compare_exchange_strong(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
        return compare_exchange_weak(expected, std::move(desired));
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
};
} // namespace portable

#if defined(__cpp_lib_atomic_shared_ptr) || !defined(_LIBCPP_VERSION)
template <class T> using AtomicSharedPtr = std::atomic<std::shared_ptr<T>>;
#else
template <class T> using AtomicSharedPtr = portable::LockedSharedPtr<T>;
#endif
} // namespace platform
