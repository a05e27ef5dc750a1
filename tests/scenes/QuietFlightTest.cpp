// A Survival run of the real game scene, headless, allocates nothing while it flies between
// tunnel layings: only the frame that lays a piece and the frame after it, in which the new
// piece fills itself with its obstacle and curtain, may touch the heap. The runs start at the
// end of the countdown and go on past a score of 300, so the live score label has shown every
// digit and slow-down power-ups have been dropped, left behind and (in the second run)
// collected.

#include "app/Runtime.h"
#include "common/AllocationCounter.h"
#include "platform/audio/null/NullAudio.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "session/MYSpawnManager.h"
#include "session/MyCountDown.h"
#include "ship/MYPlayerScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The countdown lasts 6 s; a few frames more than that means it never ended.
constexpr int kMaxCountdownFrames = 7 * 60;
// Past a score of 300, where power-ups start to be dropped, with several of them behind.
constexpr int kFlightFrames = 4000;
constexpr int kMaxFramesToCollect = 8000;
constexpr int kPowerUpsToCollect = 3;
constexpr float kReachAhead = 30.0f;
constexpr int kFirstSecond = 60;
constexpr size_t kNoFrame = static_cast<size_t>(-1);

// What one measured frame did.
struct FrameRecord {
    long allocations = 0;
    bool laid = false;
    int score = 0;
};

class QuietFlightTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("skyreach-quiet-flight-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        RuntimeOptions options = HeadlessGameOptions();
        options.assets = SKYREACH_ASSETS_DIR;
        options.dataFolder = (dir_ / "data").string();
        runtime_ = std::make_unique<Runtime>(options);
        std::string error;
        ASSERT_TRUE(runtime_->Start(error)) << error;
        runtime_->RunFrames(2);
        platform::GameObject* gamePlay = runtime_->World().Find("GamePlay");
        ASSERT_NE(gamePlay, nullptr);
        controller_ = gamePlay->GetComponent<MYSpawnManager>();
        ship_ = runtime_->World().FindAny("Player");
        ASSERT_NE(controller_, nullptr);
        ASSERT_NE(ship_, nullptr);
        script_ = ship_->GetComponent<MYPlayerScript>();
        MyCountDown* countdown = ship_->GetComponent<MyCountDown>();
        ASSERT_NE(script_, nullptr);
        ASSERT_NE(countdown, nullptr);
        records_.reserve(kMaxFramesToCollect);

        controller_->SurvivalMode();
        runtime_->RunFrames(1);
        for (int i = 0; i < kMaxCountdownFrames && countdown->countDown; ++i) {
            WarmUpFrame();
        }
        ASSERT_FALSE(countdown->countDown) << "the countdown never ended";
    }

    void TearDown() override {
        runtime_.reset();
        std::filesystem::remove_all(dir_);
    }

    // One frame before the measured ones, remembering whether it laid a piece.
    void WarmUpFrame() {
        const float before = controller_->lastTunnelPosition;
        runtime_->Frame(kFrame);
        lastWarmUpLaid_ = controller_->lastTunnelPosition != before;
    }

    // One frame, its allocations counted and nothing else.
    void Frame() {
        const float before = controller_->lastTunnelPosition;
        FrameRecord record;
        {
            const testing_support::AllocationScope allocations;
            runtime_->Frame(kFrame);
            record.allocations = allocations.Count();
        }
        record.laid = controller_->lastTunnelPosition != before;
        record.score = MYSpawnManager::currScoreInt;
        records_.push_back(record);
    }

    int Layings() const {
        int n = 0;
        for (const FrameRecord& r : records_) {
            n += r.laid ? 1 : 0;
        }
        return n;
    }

    // The frames but `except` that allocated though neither they nor the frame before laid
    // a piece, as "frame (score): allocations" lines (the first ten, then how many more);
    // empty when there are none.
    std::string QuietFramesThatAllocated(size_t except = kNoFrame) const {
        constexpr int kShown = 10;
        std::ostringstream out;
        int found = 0;
        for (size_t i = 0; i < records_.size(); ++i) {
            const bool afterLaying = i == 0 ? lastWarmUpLaid_ : records_[i - 1].laid;
            if (records_[i].allocations == 0 || records_[i].laid || afterLaying || i == except) {
                continue;
            }
            if (++found <= kShown) {
                out << "frame " << i << " (score " << records_[i].score
                    << "): " << records_[i].allocations << " allocations\n";
            }
        }
        if (found > kShown) {
            out << "and " << found - kShown << " frames more\n";
        }
        return out.str();
    }

    int PowerUps() const { return runtime_->World().CountActive("power2"); }

    // Leaves only the power-ups and the ship to collide, so that the run survives any
    // obstacle; done between frames, outside what is counted.
    void DisarmObstacles() {
        for (const auto& object : runtime_->World().Objects()) {
            if (object->IsDestroyed() || object.get() == ship_ ||
                object->Layer() == MYPlayerScript::kPowerUpLayer) {
                continue;
            }
            for (const auto& component : object->Components()) {
                auto* collider = dynamic_cast<platform::Collider*>(component.get());
                if (collider != nullptr && collider->Enabled()) {
                    collider->SetEnabled(false);
                }
            }
        }
    }

    // Puts the ship on the line of the nearest power-up a little ahead of it, as a player
    // steering for it would.
    void SteerForPowerUp() {
        const glm::vec3 at = ship_->transform().Position();
        const platform::GameObject* nearest = nullptr;
        for (const auto& object : runtime_->World().Objects()) {
            if (object->IsDestroyed() || object->Layer() != MYPlayerScript::kPowerUpLayer) {
                continue;
            }
            const float z = object->transform().Position().z;
            if (z > at.z && z - at.z < kReachAhead &&
                (nearest == nullptr || z < nearest->transform().Position().z)) {
                nearest = object.get();
            }
        }
        if (nearest != nullptr) {
            const glm::vec3 target = nearest->transform().Position();
            ship_->transform().SetPosition({target.x, target.y, at.z});
        }
    }

    std::filesystem::path dir_;
    std::unique_ptr<Runtime> runtime_;
    MYSpawnManager* controller_ = nullptr;
    platform::GameObject* ship_ = nullptr;
    MYPlayerScript* script_ = nullptr;
    std::vector<FrameRecord> records_;
    bool lastWarmUpLaid_ = true;
};

// The ship's collider off, it flies straight through everything: the score label counts up,
// pieces are laid and removed, power-ups are dropped and removed once behind the ship.
TEST_F(QuietFlightTest, FlyingThroughTheTunnelAllocatesNothingBetweenLayings) {
    if (auto* collider = ship_->GetComponent<platform::Collider>()) {
        collider->SetEnabled(false);
    }
    int powerUpsRemoved = 0;
    for (int i = 0; i < kFlightFrames; ++i) {
        const int before = PowerUps();
        Frame();
        powerUpsRemoved += !records_.back().laid && PowerUps() < before ? 1 : 0;
    }
    ASSERT_FALSE(controller_->gameOver);
    EXPECT_GT(Layings(), 50);
    EXPECT_GT(MYSpawnManager::currScoreInt, MYSpawnManager::kPowerUpScore);
    EXPECT_GT(powerUpsRemoved, 0) << "no power-up was left behind; the removal went unmeasured";
    EXPECT_EQ(QuietFramesThatAllocated(), "");
}

// Obstacles disarmed, the ship steers onto every power-up: the pickup ducks the music,
// plays its sound, queues the delayed volume reset and removes the power-up. Left out are the
// first second of flight and the frame of the first pickup: Bullet sizes its pair cache in
// its first step with the ship's collider on, and its manifold store at the first contact.
TEST_F(QuietFlightTest, CollectingPowerUpsAllocatesNothingBetweenLayings) {
    // The silent audio's record of what was played is a test aid that grows as it goes.
    runtime_->Silent()->SetRecording(false);
    for (int i = 0; i < kFirstSecond; ++i) {
        DisarmObstacles();
        WarmUpFrame();
    }
    int collected = 0;
    size_t firstPickup = kNoFrame;
    for (int i = 0; i < kMaxFramesToCollect && collected < kPowerUpsToCollect; ++i) {
        DisarmObstacles();
        SteerForPowerUp();
        const bool slowBefore = script_->slowDown;
        const float timerBefore = script_->slowDownTimer;
        Frame();
        if (script_->slowDown && (!slowBefore || script_->slowDownTimer > timerBefore)) {
            ++collected;
            if (collected == 1) {
                firstPickup = records_.size() - 1;
            }
        }
    }
    ASSERT_FALSE(controller_->gameOver);
    ASSERT_EQ(collected, kPowerUpsToCollect) << "the ship did not reach the power-ups";
    EXPECT_EQ(QuietFramesThatAllocated(firstPickup), "");
}

} // namespace
