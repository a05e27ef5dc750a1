// One frame of the ship shop in the real Game scene, headless: the eight ship models turning
// on their entries under the shop's own camera, the entries' layout and labels, the draw
// lists. Timed after the shop has been up for a second, so its glyphs and lists are made.

#include "AllocCounter.h"
#include "GameSceneStart.h"

#include "app/Options.h"
#include "app/Runtime.h"
#include "platform/scene/GameObject.h"
#include "session/MYSpawnManager.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ShopFrame(benchmark::State& state) {
    const RuntimeOptions options = HeadlessGameOptions();
    Runtime runtime(options);
    MYSpawnManager* controller = bench::StartGameScene(runtime, state);
    if (controller == nullptr) {
        return;
    }
    controller->UnlockShip_Click();
    runtime.RunFrames(60);
    {
        bench::AllocationScope allocations(state);
        for (auto _ : state) {
            runtime.Frame(1.0f / 60.0f);
        }
    }
    const platform::FrameStats stats = runtime.GetRenderer().LastFrameStats();
    state.counters["draws"] = stats.drawCalls;
    state.counters["cameras"] = stats.cameras;
}
BENCHMARK(BM_ShopFrame)->Unit(benchmark::kMicrosecond);

} // namespace
