// A flying frame, and a main-menu frame, of the real Game scene drawn with OpenGL at
// 1280 x 720, the interface included (run it under a virtual display: xvfb-run -a
// build/release/bench/bench_game_gl).
// Survival run, past the countdown, a finger holding the joystick off centre; the ship's
// collider is off so the run flies on instead of ending at the first obstacle. After the
// first second of flight it reports the median and 99th-percentile frame time (the GPU's
// work included: each frame is finished), the CPU time per frame of the whole process (a
// software rasteriser draws on threads of its own), the draw calls of the 3D pass and of
// the interface, the 3D programs built (one per kind of surface met), and heap allocations
// per frame (the frames that lay a new piece allocate; bench_tunnel counts the frames between
// layings apart). Then overdraw: samples that passed the depth test per window pixel, for the
// opaque and transparent 3D passes, the interface and the whole frame (CountOverdraw).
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
#include <memory>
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

// The window's pixels, for overdraw: samples passed per pixel, whatever the smooth edges.
constexpr double kPixels = 1280.0 * 720.0;

// Before the timed frames, so that every build counts the same frames of the same run and
// the counting's waits time nothing: 120 frames counting the 3D passes' samples, each beside
// a frame counting the whole frame's (3D and interface, which
// has no depth test, so every fragment it draws counts), averaged and divided by the pixels
// and the samples per pixel. Desktop GL only; on GLES the counters stay out.
void CountOverdraw(benchmark::State& state, Runtime& runtime, platform::GlRenderer& gl) {
    if (!gl.CountSamples(true)) {
        return;
    }
    constexpr int kFrames = 120;
    std::uint64_t opaque = 0;
    std::uint64_t transparent = 0;
    std::uint64_t whole = 0;
    GLuint query = 0;
    glGenQueries(1, &query);
    for (int i = 0; i < kFrames; ++i) {
        gl.CountSamples(true);
        runtime.Frame(Runtime::kHeadlessFrame);
        opaque += gl.LastPassSamples().opaque;
        transparent += gl.LastPassSamples().transparent;
        gl.CountSamples(false);
        glBeginQuery(GL_SAMPLES_PASSED, query);
        runtime.Frame(Runtime::kHeadlessFrame);
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 samples = 0;
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
        whole += samples;
    }
    glDeleteQueries(1, &query);
    const double per = kFrames * kPixels * std::max(gl.Samples(), 1);
    const double threeD = static_cast<double>(opaque + transparent) / per;
    state.counters["overdraw_opaque"] = static_cast<double>(opaque) / per;
    state.counters["overdraw_transparent"] = static_cast<double>(transparent) / per;
    state.counters["overdraw_ui"] = std::max(static_cast<double>(whole) / per - threeD, 0.0);
    state.counters["overdraw_all"] = static_cast<double>(whole) / per;
}

// The Game scene with the GL renderer and interface in an offscreen 1280 x 720 context,
// the scene started; null with the benchmark skipped on failure.
struct GlGame {
    std::unique_ptr<platform::GlOffscreenContext> context;
    std::unique_ptr<Runtime> runtime;
    platform::GlRenderer* gl = nullptr;
    MYSpawnManager* controller = nullptr;

    bool Start(benchmark::State& state) {
        std::string error;
        context = platform::GlOffscreenContext::Open(1280, 720, error);
        if (context == nullptr) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return false;
        }
        RuntimeOptions options = HeadlessGameOptions();
        options.msaa = static_cast<int>(state.range(0));
        runtime = std::make_unique<Runtime>(options);
        auto renderer = platform::GlRenderer::Create();
        if (renderer == nullptr) {
            state.SkipWithError("the GL renderer did not start");
            return false;
        }
        gl = renderer.get();
        runtime->UseRenderer(std::move(renderer));
        auto ui = platform::GlUiBackend::Create();
        const platform::GlRenderer* names = gl;
        ui->SetTextureLookup(
            [names](platform::TextureHandle t) { return names->GlTextureName(t); });
        runtime->UseUiBackend(std::move(ui));
        controller = bench::StartGameScene(*runtime, state);
        return controller != nullptr;
    }

    // Counts the overdraw of the next frames, then times the frames after them.
    void Measure(benchmark::State& state) {
        CountOverdraw(state, *runtime, *gl);
        glFinish();
        std::vector<double> frameMs;
        frameMs.reserve(1 << 16);
        const uint64_t allocationsBefore = bench::AllocationCount();
        const double cpuBefore = CpuSeconds();
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            runtime->Frame(Runtime::kHeadlessFrame);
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
        state.counters["draws_3d"] = runtime->GetRenderer().LastFrameStats().drawCalls;
        state.counters["culled_3d"] = runtime->GetRenderer().LastFrameStats().culled;
        state.counters["draws_ui"] = runtime->GetUiBackend().LastDrawCalls();
        state.counters["programs_3d"] = gl->Shading().ProgramCount();
        state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
        state.counters["samples"] = runtime->GetRenderer().Samples();
    }
};

void BM_GameFlightFrameGl(benchmark::State& state) {
    GlGame game;
    if (!game.Start(state)) {
        return;
    }
    Runtime& runtime = *game.runtime;
    platform::GameObject* ship = runtime.World().FindAny("Player");
    if (ship == nullptr) {
        state.SkipWithError("the Game scene has no Player");
        return;
    }
    game.controller->SurvivalMode();
    if (auto* collider = ship->GetComponent<platform::Collider>()) {
        collider->SetEnabled(false);
    }
    runtime.RunFrames(7 * 60); // the countdown
    runtime.Scripted()->Touch(1100.0f, 200.0f);
    runtime.RunFrames(60); // the first second of flight: glyphs, meshes and lists grow here
    game.Measure(state);
    state.counters["score"] = MYSpawnManager::currScoreInt;
}
BENCHMARK(BM_GameFlightFrameGl)
    ->ArgName("msaa")
    ->Arg(-1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

// The main menu as a player first sees it: the tunnel flying behind the dimmed menu.
void BM_GameMenuFrameGl(benchmark::State& state) {
    GlGame game;
    if (!game.Start(state)) {
        return;
    }
    game.runtime->RunFrames(60); // the first second: glyphs, meshes and lists grow here
    game.Measure(state);
}
BENCHMARK(BM_GameMenuFrameGl)
    ->ArgName("msaa")
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

} // namespace
