/*
 * Runs coroutines across frames: each co_await records in the promise what the routine waits for,
 * and the scheduler resumes it from RunDue or, for end-of-frame waits, from RunEndOfFrame. Start
 * takes the coroutine frame over from the Routine and runs it up to its first wait. Stopping only
 * marks an entry; Compact destroys marked frames and drops their entries once no resume or pass is
 * under way, so indices into entries_ stay valid until then.
 */
#include "platform/time/Routine.h"

#include "platform/time/Time.h"

#include <algorithm>

namespace platform {
namespace {
RoutineScheduler* gCurrent = nullptr;
// A wait ends when game time reaches its end; float frame times add up with tiny errors,
// so 6 frames of 1/60 s end a 0.1 s wait.
constexpr double kWaitSlack = 1e-6;
} // namespace

co::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    wait = WaitKind::Seconds;
    // At game time 2.0 a wait of 0.5 gives 2.5, so RunDue must be passed times from this same
    // clock. Zero or negative seconds still suspend, until a later check.
    resumeAt = Clock::Current()->GameTime() + static_cast<double>(w.seconds);
    return {};
}

co::suspend_always Routine::promise_type::await_transform(WaitForEndOfFrame) {
    wait = WaitKind::EndOfFrame;
    return {};
}

bool Routine::promise_type::Due(double now) const {
    switch (wait) {
    case WaitKind::Seconds:
        return now + kWaitSlack >= resumeAt;
    case WaitKind::Ready:
        // The promise keeps only a pointer, so the awaited object must outlive the wait; a
        // temporary in the co_await expression does, as it lives in the coroutine frame.
        return readyTest(readyObject);
    case WaitKind::None:
        return true;
    case WaitKind::EndOfFrame:
        // RunDue passes these over; RunEndOfFrame tests the wait kind itself.
        break;
    }
    return false;
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) {
            handle_.destroy();
        }
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) {
        handle_.destroy();
    }
}

RoutineScheduler::RoutineScheduler() : previous_(gCurrent) {
    gCurrent = this;
}

RoutineScheduler::~RoutineScheduler() {
    for (Entry& e : entries_) {
        if (e.handle) {
            e.handle.destroy();
        }
    }
    if (gCurrent == this) {
        gCurrent = previous_;
    }
}

RoutineScheduler* RoutineScheduler::Current() {
    return gCurrent;
}

RoutineHandle RoutineScheduler::Start(const void* owner, Routine routine, double /*now*/) {
    Routine::Handle h = routine.Release();
    if (!h) {
        return {};
    }
    const uint64_t id = nextId_++;
    // Listed before its first run, so the routine can already be stopped from inside it; one that
    // ends or is stopped there yields an empty handle.
    entries_.push_back({h, owner, id, false});
    Resume(entries_.size() - 1);
    return IsRunning({id}) ? RoutineHandle{id} : RoutineHandle{};
}

// The entry is fetched again after the resume because a nested Start may reallocate the vector;
// the raised count holds off nested Compact calls, which would shift the index.
void RoutineScheduler::Resume(size_t index) {
    ++iterating_;
    Routine::Handle h = entries_[index].handle;
    h.promise().wait = WaitKind::None;
    h.resume();
    // The routine may have started others (entries_ grew) or stopped itself.
    Entry& e = entries_[index];
    if (h.done() || e.stopped) {
        h.destroy();
        e.handle = {};
        needsCompact_ = true;
    }
    --iterating_;
    Compact();
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!handle.Valid()) {
        return;
    }
    for (Entry& e : entries_) {
        if (e.id == handle.id && e.handle && !e.stopped) {
            e.stopped = true;
            needsCompact_ = true;
        }
    }
    Compact();
}

void RoutineScheduler::StopAllOwnedBy(const void* owner) {
    bool any = false;
    for (Entry& e : entries_) {
        if (e.owner == owner && e.handle && !e.stopped) {
            e.stopped = true;
            any = true;
        }
    }
    if (any) {
        needsCompact_ = true;
        Compact();
    }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.id == handle.id && e.handle && !e.stopped; });
}

size_t RoutineScheduler::RunningCount() const {
    return static_cast<size_t>(std::count_if(
        entries_.begin(), entries_.end(), [](const Entry& e) { return e.handle && !e.stopped; }));
}

void RoutineScheduler::RunDue(double now) {
    ++iterating_;
    // Routines started during the pass land beyond this count; they have already run to their
    // first wait and are first checked in the next pass.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        const Entry& e = entries_[i];
        if (e.handle && !e.stopped && e.handle.promise().Due(now)) {
            Resume(i);
        }
    }
    --iterating_;
    Compact();
}

void RoutineScheduler::RunEndOfFrame(double /*now*/) {
    ++iterating_;
    // Each index is visited once, so a routine that waits for the end of the frame again resumes
    // in the next pass, not in this one.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        const Entry& e = entries_[i];
        if (e.handle && !e.stopped && e.handle.promise().wait == WaitKind::EndOfFrame) {
            Resume(i);
        }
    }
    --iterating_;
    Compact();
}

// Frames of stopped routines are destroyed here, never while one of them is running: a
// routine may stop itself (or its owner may be switched off from inside it).
void RoutineScheduler::Compact() {
    if (iterating_ > 0 || !needsCompact_) {
        return;
    }
    needsCompact_ = false;
    for (Entry& e : entries_) {
        if (e.handle && e.stopped) {
            e.handle.destroy();
            e.handle = {};
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

} // namespace platform
