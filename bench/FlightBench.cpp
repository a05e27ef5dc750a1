// One frame of a flying run of the real Game scene, headless: fixed steps (the ship's flight
// and speed, the physics step), every Update and LateUpdate, the interface's layout and the
// draw lists. A finger holds the joystick off centre the whole time; the ship's collider is
// off, so the run flies on through whatever it meets instead of ending on the game-over
// screen a few seconds in. Its allocations include the tunnel pieces laid on the way;
// bench_tunnel counts the frames between layings apart.

#include "AllocCounter.h"
#include "GameSceneStart.h"

#include "app/Options.h"
#include "app/Runtime.h"
#include "platform/device/UtcDate.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/settings/Settings.h"
#include "session/GhostRecording.h"
#include "session/MYDailyTunnel.h"
#include "session/MYSpawnManager.h"

#include <algorithm>
#include <cmath>

#include <benchmark/benchmark.h>

namespace {

// Flies the run `start` begins, with the ship's collider off, and times its frames.
template <class Start> void FlyAndMeasure(benchmark::State& state, Start start) {
    const RuntimeOptions options = HeadlessGameOptions();
    Runtime runtime(options);
    MYSpawnManager* controller = bench::StartGameScene(runtime, state);
    if (controller == nullptr) {
        return;
    }
    start(*controller);
    if (platform::GameObject* ship = runtime.World().Find("Player")) {
        if (auto* collider = ship->GetComponent<platform::Collider>()) {
            collider->SetEnabled(false);
        }
    }
    runtime.RunFrames(7 * 60); // the countdown, then a second of flight
    // A finger on the joystick, a little up and to the side of its centre.
    runtime.Scripted()->Touch(1150.0f, 140.0f);
    runtime.RunFrames(60);
    {
        bench::AllocationScope allocations(state);
        for (auto _ : state) {
            runtime.Frame(1.0f / 60.0f);
        }
    }
    state.counters["score"] = MYSpawnManager::currScoreInt;
}

void BM_FlyingFrame(benchmark::State& state) {
    FlyAndMeasure(state, [](MYSpawnManager& controller) { controller.SurvivalMode(); });
}
BENCHMARK(BM_FlyingFrame)->Unit(benchmark::kMicrosecond);

// The daily tunnel with a ghost flying a stored three-minute best beside the ship: the cost
// of recording the run and playing the ghost on top of Survival's flight.
void BM_DailyFlyingFrameWithGhost(benchmark::State& state) {
    FlyAndMeasure(state, [](MYSpawnManager& controller) {
        const platform::UtcDate today = platform::UtcToday();
        GhostRecording recording;
        recording.Begin(GhostDateCode(today.year, today.month, today.day));
        float z = 0.0f;
        for (int i = 0; i < 3 * 60 * 50; ++i) {
            const float t = static_cast<float>(i) * 0.02f;
            z += std::min(0.12f + 0.0004f * static_cast<float>(i), 2.4f);
            recording.Add({{4.0f * std::sin(t), 3.0f * std::cos(t * 0.7f), z},
                           {20.0f, 180.0f, 10.0f * std::sin(t)}});
        }
        platform::Settings::Current().SetRecord(platform::IsoDate(today), recording.Finish(100000));
        platform::Settings::Current().SetInt(MYDailyTunnel::kGhostKey, 1);
        controller.DailyMode();
    });
}
BENCHMARK(BM_DailyFlyingFrameWithGhost)->Unit(benchmark::kMicrosecond);

} // namespace
