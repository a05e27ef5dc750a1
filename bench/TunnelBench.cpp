// The tunnel's share of a frame in a Survival run of the real Game scene, headless: the frame
// that lays a new piece with its obstacle and curtain, and the frames of steady flight
// between layings (their heap allocations, the draw statistics).
//
// The ship's collider is switched off so that the run survives being moved ahead through
// obstacles; everything else runs as in the game.

#include "AllocCounter.h"

#include "app/Options.h"
#include "app/Runtime.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "session/MYSpawnManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Moving the ship this far ahead leaves the oldest piece more than 35 units behind it.
constexpr float kPieceSpacing = 65.0f;
constexpr int kMaxFramesToLay = 10;
constexpr int kLayings = 400;
// Steady flight long enough for several hundred layings, power-ups dropped and left behind,
// and a score of several thousand.
constexpr int kFlightFrames = 24000;

// A started Survival run in flight, or an error text.
struct Run {
    std::unique_ptr<Runtime> runtime;
    MYSpawnManager* controller = nullptr;
    platform::GameObject* ship = nullptr;
    std::string error;
};

Run StartRun() {
    Run run;
    const RuntimeOptions options = HeadlessGameOptions();
    run.runtime = std::make_unique<Runtime>(options);
    if (!run.runtime->Start(run.error)) {
        return run;
    }
    run.runtime->RunFrames(2);
    platform::GameObject* gamePlay = run.runtime->World().Find("GamePlay");
    run.controller = gamePlay != nullptr ? gamePlay->GetComponent<MYSpawnManager>() : nullptr;
    run.ship = run.runtime->World().FindAny("Player");
    if (run.controller == nullptr || run.ship == nullptr) {
        run.error = "the Game scene lacks GamePlay with MYSpawnManager or Player";
        return run;
    }
    run.controller->SurvivalMode();
    run.runtime->RunFrames(7 * 60); // the countdown, then a second of flight
    // The run start switches the collider on; from now on the ship flies through everything.
    if (auto* collider = run.ship->GetComponent<platform::Collider>()) {
        collider->SetEnabled(false);
    }
    return run;
}

double Microseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// One iteration: the ship jumps a piece ahead; the frame in which the controller lays the
// next piece and the frame after it, in which the new piece starts and lays its obstacle and
// curtain, are timed together (the frames before, where the old piece notices, are not).
void BM_LayPiece(benchmark::State& state) {
    Run run = StartRun();
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    std::vector<double> times;
    std::vector<double> layFrames;
    times.reserve(kLayings);
    layFrames.reserve(kLayings);
    int missed = 0;
    for (auto _ : state) {
        platform::Transform& placement = run.ship->transform();
        glm::vec3 position = placement.Position();
        position.z += kPieceSpacing;
        placement.SetPosition(position);
        const float before = run.controller->lastTunnelPosition;
        double layTime = -1.0;
        for (int i = 0; i < kMaxFramesToLay && layTime < 0.0; ++i) {
            const auto start = std::chrono::steady_clock::now();
            run.runtime->Frame(kFrame);
            const auto took = std::chrono::steady_clock::now() - start;
            if (run.controller->lastTunnelPosition != before) {
                layTime = Microseconds(took);
            }
        }
        if (layTime < 0.0) {
            ++missed;
            layTime = 0.0;
        }
        const auto start = std::chrono::steady_clock::now();
        run.runtime->Frame(kFrame);
        const double fillTime = Microseconds(std::chrono::steady_clock::now() - start);
        layFrames.push_back(layTime);
        times.push_back(layTime + fillTime);
        state.SetIterationTime((layTime + fillTime) / 1e6);
    }
    if (run.controller->gameOver || missed > 0) {
        const std::string why = "the run ended (" + std::to_string(run.controller->gameOver) +
                                ") or " + std::to_string(missed) + " jumps laid no piece";
        state.SkipWithError(why.c_str());
        return;
    }
    std::sort(times.begin(), times.end());
    std::sort(layFrames.begin(), layFrames.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["worst_us"] = times.back();
    state.counters["lay_frame_median_us"] = layFrames[layFrames.size() / 2];
    state.counters["lay_frame_worst_us"] = layFrames.back();
}
BENCHMARK(BM_LayPiece)->UseManualTime()->Iterations(kLayings)->Unit(benchmark::kMicrosecond);

// Steady flight: one frame per iteration. Allocations are counted apart for the quiet frames:
// those that are not a laying frame, nor next to one (the frame before, where the old piece
// notices and goes; the frame after, where the new piece fills itself). The frames before a
// laying are counted on their own as well; only the laying frame and the one after it may
// allocate. The draw statistics are those the renderer saw in the last frame.
void BM_FlightBetweenLayings(benchmark::State& state) {
    Run run = StartRun();
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    uint64_t quietAllocations = 0;
    int64_t quietFrames = 0;
    int64_t allocatingQuietFrames = 0;
    int64_t allocatingFramesBeforeLaying = 0;
    int64_t layings = 0;
    // The previous two frames: allocations of the previous one, laid flags of both.
    uint64_t previousAllocated = 0;
    bool previousLaid = true;
    bool earlierLaid = true;
    {
        bench::AllocationScope allocations(state);
        for (auto _ : state) {
            const float before = run.controller->lastTunnelPosition;
            const uint64_t allocatedBefore = bench::AllocationCount();
            run.runtime->Frame(kFrame);
            const uint64_t allocated = bench::AllocationCount() - allocatedBefore;
            const bool laid = run.controller->lastTunnelPosition != before;
            layings += laid ? 1 : 0;
            if (!earlierLaid && !previousLaid && !laid) {
                quietAllocations += previousAllocated;
                ++quietFrames;
                allocatingQuietFrames += previousAllocated > 0 ? 1 : 0;
            }
            if (!previousLaid && laid) {
                allocatingFramesBeforeLaying += previousAllocated > 0 ? 1 : 0;
            }
            earlierLaid = previousLaid;
            previousLaid = laid;
            previousAllocated = allocated;
        }
    }
    const platform::FrameStats stats = run.runtime->GetRenderer().LastFrameStats();
    state.counters["quiet_allocs_per_frame"] =
        quietFrames > 0 ? static_cast<double>(quietAllocations) / static_cast<double>(quietFrames)
                        : 0.0;
    state.counters["quiet_frames"] = static_cast<double>(quietFrames);
    state.counters["allocating_quiet_frames"] = static_cast<double>(allocatingQuietFrames);
    state.counters["allocating_frames_before_laying"] =
        static_cast<double>(allocatingFramesBeforeLaying);
    state.counters["layings"] = static_cast<double>(layings);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["cameras"] = stats.cameras;
    state.counters["opaque_items"] = stats.opaqueItems;
    state.counters["transparent_items"] = stats.transparentItems;
}
BENCHMARK(BM_FlightBetweenLayings)->Iterations(kFlightFrames)->Unit(benchmark::kMicrosecond);

} // namespace
