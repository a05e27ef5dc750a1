// The soak: one headless process plays many runs of the real Game scene with a fixed seed,
// through the menus as a finger would, and checks that nothing piles up. Each run starts
// from the main menu or the game-over card (replay), picks a mode (Survival, Pro, Mine in
// turn), waits out the countdown, then is flown by the autopilot for a few seconds (every
// other run) or not, and is crashed on purpose into the next obstacle. The continue offer is
// accepted (the rewarded video watched to the end, the run flown on and crashed again) or
// declined, and the run ends on the game-over card.
//
// At the end of each run's countdown the world's live objects, the sounds recorded since the
// last sample (read and cleared, as the driver's "sounds" does) and the heap in use (the
// counting allocator's bytes and blocks from operator new) are sampled, so that every run is
// seen in the same state, a fresh tunnel; every 100 runs a line gives their range
// and the time taken. After run 100 the figures must stay flat: no later window of 100 runs
// may exceed the second window's highest value by more than a small margin. Any run that
// does not go as described (a control missing, a state never reached, the autopilot
// crashing) ends the soak with a non-zero status.
//
//   soak [--runs N] [--seed S] [--frame-seconds F]

#include "app/Runtime.h"
#include "common/AutopilotScope.h"
#include "common/Controls.h"
#include "platform/physics/Physics.h"
#include "platform/scene/World.h"
#include "session/MYSpawnManager.h"
#include "session/MyCountDown.h"
#include "ship/Autopilot.h"
#include "ship/MYPlayerScript.h"
#include "tools/alloccount/AllocationCounter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The margins a later window may exceed the second window by: a few objects of a piece laid
// a frame earlier or later, and some slack in the heap for containers that grew to a new
// high-water mark. A leak of one block per run exceeds the block margin within a few hundred
// runs.
constexpr long kObjectMargin = 40;
constexpr long kSoundMargin = 8;
constexpr long kBlockMargin = 200;
constexpr long kByteMargin = 256 * 1024;

struct Options {
    int runs = 1000;
    uint64_t seed = 17;
    float frameSeconds = 1.0f / 30.0f;
};

struct Sample {
    long objects = 0;
    long sounds = 0;
    long blocks = 0;
    long bytes = 0;
};

struct Window {
    Sample low{}, high{};
    double seconds = 0.0;
    int runs = 0;
    void Add(const Sample& s) {
        if (runs == 0) {
            low = high = s;
        }
        low.objects = std::min(low.objects, s.objects);
        low.sounds = std::min(low.sounds, s.sounds);
        low.blocks = std::min(low.blocks, s.blocks);
        low.bytes = std::min(low.bytes, s.bytes);
        high.objects = std::max(high.objects, s.objects);
        high.sounds = std::max(high.sounds, s.sounds);
        high.blocks = std::max(high.blocks, s.blocks);
        high.bytes = std::max(high.bytes, s.bytes);
        ++runs;
    }
};

class Soak {
public:
    explicit Soak(const Options& options) : options_(options) {}

    bool Start() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("skyreach-soak-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        RuntimeOptions o = HeadlessGameOptions(options_.seed);
        o.dataFolder = folder_.string();
        runtime_ = std::make_unique<Runtime>(o);
        std::string error;
        if (!runtime_->Start(error)) {
            return Fail("the game does not start: " + error);
        }
        if (runtime_->Silent() == nullptr || runtime_->Scripted() == nullptr) {
            return Fail("the headless game lacks the silent audio or the scripted input");
        }
        runtime_->Settings().SetInt("unlockmine", 2); // Mine mode is played too
        Frames(2);
        controller_ = Find("GamePlay") != nullptr ? Find("GamePlay")->GetComponent<MYSpawnManager>()
                                                  : nullptr;
        platform::GameObject* player = Find("Player");
        ship_ = player != nullptr ? player->GetComponent<MYPlayerScript>() : nullptr;
        countdown_ = player != nullptr ? player->GetComponent<MyCountDown>() : nullptr;
        if (controller_ == nullptr || ship_ == nullptr || countdown_ == nullptr) {
            return Fail("the Game scene has no controller, ship or countdown");
        }
        return true;
    }

    ~Soak() {
        runtime_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Plays run `run` (from 0); false, with a line on standard error, when it went wrong.
    bool Run(int run) {
        run_ = run;
        const bool pilot = run % 2 == 0;
        // Accepted and declined offers meet both kinds of run.
        const bool accept = (run / 2) % 2 == 0;
        const bool replay = run % 5 != 4 && Active("GameOverPanel");
        static const char* const kModes[] = {"SurvivalButton", "ProButton", "MineButton"};
        if (replay) {
            if (!Tap("ReplayButton")) {
                return false;
            }
        } else {
            if (Active("GameOverPanel") && !Tap("GameOverMenuButton")) {
                return false;
            }
            if (!Until([this] { return Active("PlayButton"); }, 5.0f, "the main menu") ||
                !Tap("PlayButton") || !Tap(kModes[(run / 5) % 3])) {
                return false;
            }
        }
        if (!Until([this] { return countdown_->countDown; }, 2.0f, "the countdown") ||
            !Until([this] { return !countdown_->countDown; }, 8.0f, "the end of the countdown")) {
            return false;
        }
        // Every run is measured at the same point of its own: the fresh tunnel at the end of
        // the countdown. At game over a run that took the continue still holds the track laid
        // ahead of its video, whose pieces differ from run to run.
        sample_ = Measure();
        if (pilot) {
            const testing_support::AutopilotScope engaged;
            Seconds(3.0f);
            if (!ship_->IsCollisionOneTime || controller_->gameOver) {
                return Fail("the autopilot crashed the ship");
            }
        }
        if (!CrashIntoTheNextObstacle() ||
            !Until([this] { return Active("ContinueOffer"); }, 1.0f, "the continue offer")) {
            return false;
        }
        if (accept) {
            if (!Tap("WatchButton") ||
                !Until([this] { return !Active("ContinueOffer"); }, 10.0f,
                       "the end of the video") ||
                !Until([this] { return ship_->IsCollisionOneTime; }, 8.0f, "the resumed run")) {
                return false;
            }
            Seconds(1.0f);
            if (!CrashIntoTheNextObstacle()) {
                return false;
            }
        } else if (!Tap("DeclineButton")) {
            return false;
        }
        if (!Until([this] { return Active("GameOverPanel"); }, 4.0f, "the game-over card")) {
            return false;
        }
        Seconds(2.2f); // the camera pulls back, the menu music comes after 2 s
        return true;
    }

    // What the last run measured at the end of its countdown.
    const Sample& LastSample() const { return sample_; }

    Sample Measure() {
        Sample s;
        s.objects = static_cast<long>(runtime_->World().Objects().size());
        s.sounds = static_cast<long>(runtime_->Silent()->Recorded().size());

        runtime_->Silent()->ClearRecorded();
        s.blocks = alloccount::LiveAllocations();
        s.bytes = alloccount::BytesInUse();
        return s;
    }

private:
    Sample sample_{};

    bool Fail(const std::string& why) {
        std::fprintf(stderr, "soak: run %d: %s\n", run_ + 1, why.c_str());
        return false;
    }
    platform::GameObject* Find(const std::string& name) { return runtime_->World().FindAny(name); }
    bool Active(const std::string& name) {
        platform::GameObject* o = Find(name);
        return o != nullptr && o->ActiveInHierarchy();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            runtime_->Frame(options_.frameSeconds);
        }
    }
    void Seconds(float s) { Frames(std::max(1, static_cast<int>(s / options_.frameSeconds))); }
    bool Until(const std::function<bool()>& done, float seconds, const char* what) {
        const int limit = std::max(1, static_cast<int>(seconds / options_.frameSeconds));
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            runtime_->Frame(options_.frameSeconds);
        }
        return done() || Fail(std::string("never reached ") + what);
    }
    bool Tap(const std::string& name) {
        std::string why;
        return testing_support::TapControl(*runtime_, name, why) || Fail(why);
    }

    // Puts the ship just before the next obstacle where it is solid, and holds it there as a
    // finger would, until it hits.
    bool CrashIntoTheNextObstacle() {
        const int limit = static_cast<int>(5.0f / options_.frameSeconds);
        for (int i = 0; i < limit; ++i) {
            if (!ship_->IsCollisionOneTime || controller_->gameOver) {
                return true;
            }
            platform::Transform& placement = ship_->transform();
            const glm::vec3 at = placement.Position();
            autopilot::NextObstacle(runtime_->World(), at.z, planes_, all_,
                                    std::max(autopilot::kLookAhead, 200.0f));
            if (const auto spot = SolidSpot()) {
                const float before = *std::min_element(planes_.begin(), planes_.end()) -
                                     autopilot::kShipRadius - autopilot::kObstacleDepth;
                placement.SetPosition(glm::vec3(spot->x, spot->y, std::max(at.z, before)));
            }
            runtime_->Frame(options_.frameSeconds);
        }
        return Fail("the ship would not crash");
    }

    // The position nearest the tunnel's axis where the ship's sphere touches the next
    // obstacle (the ship's own bounds keep it from the edges of the flight area).
    std::optional<glm::vec2> SolidSpot() {
        if (planes_.empty()) {
            return std::nullopt;
        }
        constexpr float kStep = 0.5f;
        std::optional<glm::vec2> best;
        for (float x = -autopilot::kBound; x <= autopilot::kBound; x += kStep) {
            for (float y = -autopilot::kBound; y <= autopilot::kBound; y += kStep) {
                const glm::vec2 p(x, y);
                if ((!best || glm::dot(p, p) < glm::dot(*best, *best)) &&
                    !autopilot::FreeAt(x, y, planes_, autopilot::kShipRadius, found_)) {
                    best = p;
                }
            }
        }
        return best;
    }

    Options options_;
    std::filesystem::path folder_;
    std::unique_ptr<Runtime> runtime_;
    MYSpawnManager* controller_ = nullptr;
    MYPlayerScript* ship_ = nullptr;
    MyCountDown* countdown_ = nullptr;
    int run_ = 0;
    std::vector<float> planes_, all_;
    std::vector<platform::Collider*> found_;
};

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        char* end = nullptr;
        if (flag == "--runs") {
            o.runs = static_cast<int>(std::strtol(argv[i + 1], &end, 10));
        } else if (flag == "--seed") {
            o.seed = std::strtoull(argv[i + 1], &end, 10);
        } else if (flag == "--frame-seconds") {
            o.frameSeconds = std::strtof(argv[i + 1], &end);
        } else {
            return false;
        }
        if (end == nullptr || *end != '\0') {
            return false;
        }
    }
    return argc % 2 == 1 && o.runs > 0 && o.runs <= 100000 && o.frameSeconds > 0.0f &&
           o.frameSeconds <= 1.0f / 3.0f;
}

void Print(int first, int last, const Window& w) {
    std::printf("soak: runs %4d-%4d: objects %ld-%ld, sounds a run %ld-%ld, heap %.1f-%.1f MB in "
                "%ld-%ld blocks, %.1f s\n",
                first, last, w.low.objects, w.high.objects, w.low.sounds, w.high.sounds,
                static_cast<double>(w.low.bytes) / 1.0e6, static_cast<double>(w.high.bytes) / 1.0e6,
                w.low.blocks, w.high.blocks, w.seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArgs(argc, argv, options)) {
        std::fprintf(stderr, "usage: soak [--runs N] [--seed S] [--frame-seconds F]\n");
        return 2;
    }
    Soak soak(options);
    if (!soak.Start()) {
        return 1;
    }
    const auto started = Clock::now();
    std::vector<Window> windows;
    auto windowStart = Clock::now();
    for (int run = 0; run < options.runs; ++run) {
        if (!soak.Run(run)) {
            return 1;
        }
        if (run % 100 == 0) {
            windows.emplace_back();
        }
        windows.back().Add(soak.LastSample());
        if (run % 100 == 99 || run + 1 == options.runs) {
            const auto now = Clock::now();
            windows.back().seconds = std::chrono::duration<double>(now - windowStart).count();
            windowStart = now;
            Print(run / 100 * 100 + 1, run + 1, windows.back());
        }
    }
    const double total = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("soak: %d runs in %.1f s\n", options.runs, total);
    int failures = 0;
    for (size_t i = 2; i < windows.size(); ++i) {
        const Sample& base = windows[1].high;
        const Sample& now = windows[i].high;
        auto check = [&](const char* what, long value, long limit) {
            if (value > limit) {
                std::fprintf(stderr, "soak: runs %zu-%zu: %s rose to %ld, over the limit of %ld\n",
                             i * 100 + 1, i * 100 + 100, what, value, limit);
                ++failures;
            }
        };
        check("live objects", now.objects, base.objects + kObjectMargin);
        check("sounds a run", now.sounds, base.sounds + kSoundMargin);
        check("heap blocks", now.blocks, base.blocks + kBlockMargin);
        check("heap bytes", now.bytes, base.bytes + kByteMargin);
    }
    return failures == 0 ? 0 : 1;
}
