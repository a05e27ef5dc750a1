#pragma once
// Routines: C++20 coroutines that run across frames on the main thread.
//
//   Routine Blink() {
//       co_await WaitForSeconds{0.5f};   // game time: stands still at time scale 0
//       co_await WaitForEndOfFrame{};    // after rendering, this frame
//       co_await request;                // any object with `bool IsReady() const`
//   }
//
// A component starts one with StartCoroutine, which runs it at once up to its first wait
// and returns a handle that can stop it. Waits are checked once a frame, after Update.

#include <concepts>
#include "platform/portable/Coroutine.h"
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace platform {

struct WaitForSeconds {
    float seconds = 0.0f;
};
struct WaitForEndOfFrame {};

template <class T>
concept ReadyTest = requires(const T& t) {
    { t.IsReady() } -> std::convertible_to<bool>;
};

// Waits until a condition holds, tested once a frame: co_await WaitUntil{[&] { return x; }}.
template <class F> struct WaitUntil {
    F condition;
    bool IsReady() const { return condition(); }
};
template <class F> WaitUntil(F) -> WaitUntil<F>;

enum class WaitKind { None, Seconds, EndOfFrame, Ready };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double resumeAt = 0.0;
        const void* readyObject = nullptr;
        bool (*readyTest)(const void*) = nullptr;

        Routine get_return_object() {
            return Routine(co::coroutine_handle<promise_type>::from_promise(*this));
        }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // A routine that throws is a bug in the game; fail loudly rather than limp on.
        void unhandled_exception() { std::terminate(); }

        co::suspend_always await_transform(WaitForSeconds w);
        co::suspend_always await_transform(WaitForEndOfFrame);
        template <ReadyTest T> co::suspend_always await_transform(const T& object) {
            wait = WaitKind::Ready;
            readyObject = &object;
            readyTest = [](const void* p) { return static_cast<const T*>(p)->IsReady(); };
            return {};
        }
        bool Due(double now) const;
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : handle_(handle) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// Names a started routine; 0 names none. Stopping a finished routine does nothing.
struct RoutineHandle {
    uint64_t id = 0;
    bool Valid() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// Keeps the running routines in the order they started and resumes them when due.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    static RoutineScheduler* Current();

    RoutineHandle Start(const void* owner, Routine routine, double now);
    void Stop(RoutineHandle handle);
    void StopAllOwnedBy(const void* owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t RunningCount() const;

    // Resumes the routines whose time has come or whose ready test passes.
    void RunDue(double now);
    // Resumes the routines waiting for the end of the frame.
    void RunEndOfFrame(double now);

private:
    struct Entry {
        Routine::Handle handle;
        const void* owner;
        uint64_t id;
        bool stopped;
    };
    void Resume(size_t index);
    void Compact();

    RoutineScheduler* previous_;
    std::vector<Entry> entries_;
    uint64_t nextId_ = 1;
    int iterating_ = 0;
    bool needsCompact_ = false;
};

} // namespace platform
