// The showcase scene's frame in a real GL context at 1280 x 720 (run it under a virtual
// display: xvfb-run -a build/release/bench/bench_showcase). Reports the median and 99th
// percentile frame time, draw calls per frame and heap allocations per frame after the
// first second.

#include "AllocCounter.h"

#include "app/Runtime.h"
#include "platform/render/gl/GlOffscreenContext.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/ui/gl/GlUiBackend.h"

#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

void BM_ShowcaseFrame(benchmark::State& state) {
    std::string error;
    auto context = platform::GlOffscreenContext::Open(1280, 720, error);
    if (context == nullptr) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    RuntimeOptions options;
    options.headless = true;
    options.quiet = true;
    options.settings = ":memory:";
    options.scene = "Showcase";
    options.screenWidth = 1280;
    options.screenHeight = 720;
    Runtime runtime(options);
    auto renderer = platform::GlRenderer::Create();
    const platform::GlRenderer& gl = *renderer;
    runtime.UseRenderer(std::move(renderer));
    auto ui = platform::GlUiBackend::Create();
    ui->SetTextureLookup([&gl](platform::TextureHandle t) { return gl.GlTextureName(t); });
    runtime.UseUiBackend(std::move(ui));
    if (!runtime.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    runtime.RunFrames(60); // the first second: glyphs, meshes and lists grow here
    glFinish();

    std::vector<double> frameMs;
    frameMs.reserve(1 << 16);
    const uint64_t allocationsBefore = bench::AllocationCount();
    int drawCalls = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runtime.Frame(1.0f / 60.0f);
        glFinish(); // count the GPU's work too, as a presented frame would
        const auto end = std::chrono::steady_clock::now();
        if (frameMs.size() < frameMs.capacity()) {
            frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        drawCalls = runtime.GetRenderer().LastFrameStats().drawCalls;
    }
    const uint64_t allocations = bench::AllocationCount() - allocationsBefore;
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["median_ms"] = frameMs[frameMs.size() / 2];
    state.counters["p99_ms"] = frameMs[std::min(frameMs.size() - 1, frameMs.size() * 99 / 100)];
    state.counters["draw_calls_3d"] = drawCalls;
    state.counters["allocs/frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShowcaseFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
