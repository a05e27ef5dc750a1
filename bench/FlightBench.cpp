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
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "session/MYSpawnManager.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FlyingFrame(benchmark::State& state) {
    const RuntimeOptions options = HeadlessGameOptions();
    Runtime runtime(options);
    MYSpawnManager* controller = bench::StartGameScene(runtime, state);
    if (controller == nullptr) {
        return;
    }
    controller->SurvivalMode();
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
BENCHMARK(BM_FlyingFrame)->Unit(benchmark::kMicrosecond);

} // namespace
