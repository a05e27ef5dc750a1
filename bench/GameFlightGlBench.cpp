// A flying frame of the real Game scene drawn with OpenGL at 1280 x 720, the interface
// included (run it under a virtual display: xvfb-run -a build/release/bench/bench_game_gl).
// Survival run, past the countdown, a finger holding the joystick off centre; the ship's
// collider is off so the run flies on instead of ending at the first obstacle. After the
// first second of flight it reports the median and 99th-percentile frame time (the GPU's
// work included: each frame is finished), the CPU time per frame of the whole process (a
// software rasteriser draws on threads of its own), the draw calls of the 3D pass and of
// the interface, the 3D programs built (one per kind of surface met), and heap allocations
// per frame (the frames that lay a new piece allocate; bench_tunnel counts the frames between
// layings apart).
//
// msaa: -1 is the device's own choice (none on a software rasteriser), 4 forces smooth
// edges, to show what they cost.

#include "AllocCounter.h"
#include "GameSceneStart.h"

#include "app/Options.h"
#include "app/Runtime.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/physics/Physics.h"
#include "platform/render/gl/GlOffscreenContext.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/gl/GlUiBackend.h"
#include "session/MYSpawnManager.h"

#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Percentile(std::vector<double>& sorted, int percent) {
    return sorted[std::min(sorted.size() - 1, sorted.size() * static_cast<std::size_t>(percent) / 100)];
}

void BM_GameFlightFrameGl(benchmark::State& state) {
    std::string error;
    auto context = platform::GlOffscreenContext::Open(1280, 720, error);
    if (context == nullptr) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    RuntimeOptions options = HeadlessGameOptions();
    options.msaa = static_cast<int>(state.range(0));
    Runtime runtime(options);
    auto renderer = platform::GlRenderer::Create();
    if (renderer == nullptr) {
        state.SkipWithError("the GL renderer did not start");
        return;
    }
    const platform::GlRenderer& gl = *renderer;
    runtime.UseRenderer(std::move(renderer));
    auto ui = platform::GlUiBackend::Create();
    ui->SetTextureLookup([&gl](platform::TextureHandle t) { return gl.GlTextureName(t); });
    runtime.UseUiBackend(std::move(ui));
    MYSpawnManager* controller = bench::StartGameScene(runtime, state);
    if (controller == nullptr) {
        return;
    }
    platform::GameObject* ship = runtime.World().FindAny("Player");
    if (ship == nullptr) {
        state.SkipWithError("the Game scene has no Player");
        return;
    }
    controller->SurvivalMode();
    if (auto* collider = ship->GetComponent<platform::Collider>()) {
        collider->SetEnabled(false);
    }
    runtime.RunFrames(7 * 60); // the countdown
    runtime.Scripted()->Touch(1100.0f, 200.0f);
    runtime.RunFrames(60); // the first second of flight: glyphs, meshes and lists grow here
    glFinish();

    std::vector<double> frameMs;
    frameMs.reserve(1 << 16);
    const uint64_t allocationsBefore = bench::AllocationCount();
    const double cpuBefore = CpuSeconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runtime.Frame(Runtime::kHeadlessFrame);
        glFinish(); // the GPU's work too, as a presented frame would wait for it
        const auto end = std::chrono::steady_clock::now();
        if (frameMs.size() < frameMs.capacity()) {
            frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
    const double cpu = CpuSeconds() - cpuBefore;
    const uint64_t allocations = bench::AllocationCount() - allocationsBefore;
    const auto frames = static_cast<double>(state.iterations());
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["median_ms"] = Percentile(frameMs, 50);
    state.counters["p99_ms"] = Percentile(frameMs, 99);
    state.counters["cpu_ms/frame"] = cpu * 1000.0 / frames;
    state.counters["draws_3d"] = runtime.GetRenderer().LastFrameStats().drawCalls;
    state.counters["draws_ui"] = runtime.GetUiBackend().LastDrawCalls();
    state.counters["programs_3d"] = gl.Shading().ProgramCount();
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
    state.counters["samples"] = runtime.GetRenderer().Samples();
    state.counters["score"] = MYSpawnManager::currScoreInt;
}
BENCHMARK(BM_GameFlightFrameGl)
    ->ArgName("msaa")
    ->Arg(-1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

} // namespace
