/*
 * Checks when coroutines and delayed calls resume, and what stops them, by stepping a world one
 * fixed frame at a time. A Waiter component owns the routines and leaves marks in its fields as
 * they advance; the tests compare those marks with the number of frames run. Routines and Invoke
 * calls are tested side by side because they share game time but react differently when their
 * owner is deactivated.
 */
#include "platform/time/Routine.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

using platform::Routine;
using platform::RoutineHandle;
using platform::WaitForEndOfFrame;
using platform::WaitForSeconds;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Waiter : public platform::Component {
public:
    int stage = 0;
    int resumedAtFrame = -1;
    int delayedCalls = 0;
    std::vector<std::string> order;

    // Invoke finds its target by this string, so the delayed-call tests depend on this entry and
    // on the type being registered in SetUp.
    static void Describe(platform::TypeBuilder<Waiter>& t) { t.Op("Ding", &Waiter::Ding); }
    void Ding() { ++delayedCalls; }

    Routine WaitThenMark(float seconds) {
        stage = 1;
        co_await WaitForSeconds{seconds};
        stage = 2;
        resumedAtFrame = static_cast<int>(platform::Time::frameCount());
    }
    // The zero-second wait hands control back on every pass; without it the loop would never
    // return to the caller.
    Routine Forever() {
        while (true) {
            co_await WaitForSeconds{0.0f};
            ++stage;
        }
    }
    Routine EndOfFrame() {
        co_await WaitForEndOfFrame{};
        order.push_back("end-of-frame");
    }
    // Adds an entry every frame, so a test that checks order has to clear the list just before the
    // frame it cares about.
    void LateUpdate() override { order.push_back("late"); }
};

// Can be awaited directly in a routine. The wait sees later changes to ready, so the object has to
// outlive it.
struct Flag {
    bool ready = false;
    bool IsReady() const { return ready; }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::TypeRegistry::Instance().Register<Waiter>("Waiter");
        waiter = world.CreateObject("w")->AddComponent<Waiter>();
        world.Frame(kFrame); // Start
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Frame(kFrame);
        }
    }
    platform::World world;
    Waiter* waiter = nullptr;
};

// At 60 frames a second, 0.1 s is 6 frames: after five only about 0.083 s have passed and the
// routine still waits, and the sixth completes the time.
TEST_F(RoutineTest, TenthOfASecondTakesSixFrames) {
    const int startFrame = static_cast<int>(world.GetClock().FrameCount());
    waiter->StartCoroutine(waiter->WaitThenMark(0.1f));
    EXPECT_EQ(waiter->stage, 1) << "runs at once up to its first wait";
    Frames(5);
    EXPECT_EQ(waiter->stage, 1);
    Frames(1);
    EXPECT_EQ(waiter->stage, 2);
    EXPECT_EQ(waiter->resumedAtFrame - startFrame, 6);
}

TEST_F(RoutineTest, WaitsStandStillAtTimeScaleZero) {
    waiter->StartCoroutine(waiter->WaitThenMark(0.1f));
    waiter->Invoke("Ding", 0.1f);
    world.GetClock().SetTimeScale(0.0f);
    // 600 frames are ten seconds of real frame time, far beyond the 0.1 s delay, yet none of it
    // counts. Once the scale is back at 1, the full six frames are still needed.
    Frames(600);
    EXPECT_EQ(waiter->stage, 1);
    EXPECT_EQ(waiter->delayedCalls, 0);
    world.GetClock().SetTimeScale(1.0f);
    Frames(6);
    EXPECT_EQ(waiter->stage, 2);
    EXPECT_EQ(waiter->delayedCalls, 1);
}

TEST_F(RoutineTest, StoppedRoutineNeverResumes) {
    RoutineHandle h = waiter->StartCoroutine(waiter->WaitThenMark(0.05f));
    ASSERT_TRUE(h.Valid());
    EXPECT_TRUE(world.Routines().IsRunning(h));
    waiter->StopCoroutine(h);
    EXPECT_FALSE(world.Routines().IsRunning(h));
    // The wait would have ended after 3 frames (0.05 s), so 60 frames leave ample room for a wrong
    // resume to show.
    Frames(60);
    EXPECT_EQ(waiter->stage, 1);
    waiter->StopCoroutine(h); // stopping again is harmless
}

TEST_F(RoutineTest, DeactivatingTheOwnerStopsRoutinesButNotDelayedCalls) {
    RoutineHandle h = waiter->StartCoroutine(waiter->WaitThenMark(0.1f));
    waiter->Invoke("Ding", 0.1f);
    waiter->gameObject().SetActive(false);
    EXPECT_FALSE(world.Routines().IsRunning(h));
    // Ten frames outlast the 0.1 s delay while the owner is inactive; the ten after reactivation
    // show that the routine was ended, not paused.
    Frames(10);
    waiter->gameObject().SetActive(true);
    Frames(10);
    EXPECT_EQ(waiter->stage, 1) << "the routine never came back";
    EXPECT_EQ(waiter->delayedCalls, 1) << "the delayed call fired while inactive";
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsRoutinesAndDelayedCalls) {
    waiter->StartCoroutine(waiter->Forever());
    waiter->Invoke("Ding", 0.1f);
    // Stops short of the sixth frame, when Ding would be due, so the delayed call is still pending
    // when its owner is destroyed.
    Frames(2);
    EXPECT_EQ(world.Routines().RunningCount(), 1u);
    world.Destroy(&waiter->gameObject());
    Frames(1);
    EXPECT_EQ(world.Routines().RunningCount(), 0u);
    Frames(20); // a delayed call on a dead object would crash here under the sanitizers
}

TEST_F(RoutineTest, ReadyTestAndEndOfFrame) {
    Flag flag;
    bool done = false;
    // A coroutine lambda keeps its captures in the closure object, not in the coroutine frame, so
    // waitFlag must stay alive until the routine has finished.
    auto waitFlag = [&]() -> Routine {
        co_await flag;
        done = true;
    };
    waiter->StartCoroutine(waitFlag());
    Frames(3);
    EXPECT_FALSE(done);
    flag.ready = true;
    Frames(1);
    EXPECT_TRUE(done);

    waiter->order.clear();
    waiter->StartCoroutine(waiter->EndOfFrame());
    Frames(1);
    EXPECT_EQ(waiter->order, (std::vector<std::string>{"late", "end-of-frame"}));
}

TEST_F(RoutineTest, RoutineMayStopItselfAndOthersWhileRunning) {
    RoutineHandle other = waiter->StartCoroutine(waiter->WaitThenMark(1.0f));
    RoutineHandle self;
    int ran = 0;
    auto stopper = [&]() -> Routine {
        // StartCoroutine runs the body up to its first wait before it returns the handle. Without
        // this wait, self would still be unset when the routine tries to stop itself.
        co_await WaitForSeconds{0.0f};
        ++ran;
        waiter->StopCoroutine(other);
        waiter->StopCoroutine(self);
        co_await WaitForSeconds{0.0f};
        ++ran;
    };
    self = waiter->StartCoroutine(stopper());
    Frames(5);
    // The routine that stops itself runs on to its next wait and is not resumed from there, so the
    // second increment never happens.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

// An unknown name leaves nothing pending. The cancelled call was due after 30 frames (0.5 s), and
// 60 are run to show that it stays cancelled.
TEST_F(RoutineTest, InvokeNeedsAKnownOperation) {
    waiter->Invoke("NoSuchOp", 0.0f);
    EXPECT_FALSE(waiter->IsInvoking("NoSuchOp"));
    waiter->Invoke("Ding", 0.5f);
    EXPECT_TRUE(waiter->IsInvoking("Ding"));
    waiter->CancelInvoke("Ding");
    Frames(60);
    EXPECT_EQ(waiter->delayedCalls, 0);
}

} // namespace
