#pragma once
// Work that runs beside the caller. Where there are threads it is a std::thread. The web build
// has one thread, and there the work runs on the browser's event loop once the current call
// (the frame) has returned, so it is still asynchronous to the caller: join() runs it at once
// if it has not run yet, and returns when it is done, as a thread's join does.
//   platform::BesideThread t([] { ... });  ...  t.join();
//   platform::RunSoon([] { ... });          // fire and forget, after the current call

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define SKYREACH_ONE_THREAD 1
#include <emscripten.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace platform {
namespace portable {

struct BesideTask {
    virtual ~BesideTask() = default;
    virtual void Work() = 0;
    void RunOnce() {
        if (!done) {
            done = true;
            Work();
        }
    }
    bool done = false;
};

template <class F> struct BesideTaskOf final : BesideTask {
    explicit BesideTaskOf(F&& function) : f(std::move(function)) {}
    void Work() override { f(); }
    F f;
};

inline void RunQueued(void* arg) {
    std::unique_ptr<std::shared_ptr<BesideTask>> task(
        static_cast<std::shared_ptr<BesideTask>*>(arg));
    (*task)->RunOnce();
}

template <class F> std::shared_ptr<BesideTask> Queue(F&& f) {
    using Fn = std::decay_t<F>;
    auto task = std::make_shared<BesideTaskOf<Fn>>(Fn(std::forward<F>(f)));
    emscripten_async_call(RunQueued, new std::shared_ptr<BesideTask>(task), 0);
    return task;
}

} // namespace portable

class BesideThread {
public:
    BesideThread() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, BesideThread>>>
    explicit BesideThread(F&& f) : task_(portable::Queue(std::forward<F>(f))) {}
    BesideThread(BesideThread&&) noexcept = default;
    BesideThread& operator=(BesideThread&&) noexcept = default;
    bool joinable() const { return task_ != nullptr; }
    void join() {
        if (task_ != nullptr) {
            task_->RunOnce();
            task_.reset();
        }
    }

private:
    std::shared_ptr<portable::BesideTask> task_;
};

template <class F> void RunSoon(F&& f) {
    portable::Queue(std::forward<F>(f));
}

} // namespace platform
#else
#define SKYREACH_ONE_THREAD 0
#include <thread>
namespace platform {
using BesideThread = std::thread;
} // namespace platform
#endif
