// The daily run's recording: a long flight packs small and plays back where it was flown,
// and a recording that does not add up is refused whole.

#include "session/GhostRecording.h"
#include "common/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDay = 20270103;
constexpr int kThreeMinutes = 3 * 60 * 50; // fixed steps of 20 ms

// A flight like the game's: speed ramping up to the cap (2.4 units a step), the ship
// weaving across the tunnel and banking as it steers.
std::vector<GhostPose> Flight(int steps) {
    std::vector<GhostPose> poses;
    float z = 0.0f;
    for (int i = 0; i < steps; ++i) {
        const float t = static_cast<float>(i) * 0.02f;
        z += std::min(0.12f + 0.0004f * static_cast<float>(i), 2.4f);
        const float x = 5.5f * std::sin(t * 0.9f) + 0.4f * std::sin(t * 7.0f);
        const float y = 4.0f * std::sin(t * 0.6f + 1.0f);
        const float roll = 25.0f * std::cos(t * 0.9f);
        poses.push_back(
            {{x, y, z}, {20.0f + 8.0f * std::sin(t), 180.0f, std::fmod(roll + 360.0f, 360.0f)}});
    }
    return poses;
}

std::string Record(const std::vector<GhostPose>& poses, int32_t score = 1234) {
    GhostRecording recording;
    recording.Begin(kDay);
    for (const GhostPose& pose : poses) {
        EXPECT_TRUE(recording.Add(pose));
    }
    return std::string(recording.Finish(score));
}

float AngleGap(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

TEST(GhostRecording, ThreeMinutesPackUnder64KiBAndPlayBackWhereTheyWereFlown) {
    const std::vector<GhostPose> flown = Flight(kThreeMinutes);
    const std::string bytes = Record(flown);
    std::cout << "three-minute recording: " << bytes.size() << " bytes\n";
    EXPECT_LT(bytes.size(), 64u * 1024u);

    GhostRecording played;
    std::string why;
    ASSERT_TRUE(played.Load(bytes, kDay, why)) << why;
    EXPECT_EQ(played.Steps(), kThreeMinutes);
    EXPECT_EQ(played.Score(), 1234);
    GhostPose pose;
    for (const GhostPose& expected : flown) {
        ASSERT_TRUE(played.Next(pose));
        // Within half a unit of quantisation, with no drift over the run.
        EXPECT_NEAR(pose.position.x, expected.position.x, 0.5f / 64.0f);
        EXPECT_NEAR(pose.position.z, expected.position.z, 0.5f / 64.0f);
        EXPECT_LE(AngleGap(pose.angles.z, expected.angles.z), 0.25f + 1e-3f);
    }
    EXPECT_FALSE(played.Next(pose)) << "the ghost ends where the run ended";
    played.Rewind();
    ASSERT_TRUE(played.Next(pose));
    EXPECT_NEAR(pose.position.z, flown[0].position.z, 0.5f / 64.0f);
}

TEST(GhostRecording, RecordingAndPlayingAllocateNothing) {
    const std::vector<GhostPose> flown = Flight(2000);
    GhostRecording recording;
    GhostRecording played;
    std::string why;
    recording.Begin(kDay);
    const std::string bytes = Record(flown);
    ASSERT_TRUE(played.Load(bytes, kDay, why));
    testing_support::AllocationScope scope;
    GhostPose pose;
    for (const GhostPose& p : flown) {
        recording.Add(p);
        played.Next(pose);
    }
    EXPECT_EQ(scope.Count(), 0);
}

TEST(GhostRecording, AFullRecordingStopsInsteadOfGrowing) {
    GhostRecording recording;
    recording.Begin(kDay);
    int added = 0;
    // Jumps as large as a pose can hold make every step as big as it gets.
    for (int i = 0; i < 100000; ++i) {
        const float far = (i % 2 == 0) ? 1.0e6f : -1.0e6f;
        if (!recording.Add({{far, -far, far}, {far, far, far}})) {
            break;
        }
        ++added;
    }
    EXPECT_GT(added, 100);
    EXPECT_LT(added, 100000);
    const std::string bytes(recording.Finish(1));
    EXPECT_LE(bytes.size(), GhostRecording::kMaxBytes);
    GhostRecording played;
    std::string why;
    EXPECT_TRUE(played.Load(bytes, kDay, why)) << why;
    EXPECT_EQ(played.Steps(), added);
}

// Stamps a fresh checksum on changed bytes, for damage the checksum alone would not tell.
std::string Resealed(std::string bytes) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        hash ^= static_cast<uint8_t>(bytes[i]);
        hash *= 16777619u;
    }
    for (int i = 0; i < 4; ++i) {
        bytes[bytes.size() - 4 + static_cast<size_t>(i)] =
            static_cast<char>((hash >> (8 * i)) & 0xffu);
    }
    return bytes;
}

TEST(GhostRecording, ARecordingThatDoesNotAddUpIsRefusedWhole) {
    const std::string good = Record(Flight(500));
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
    std::string manySteps = good;
    manySteps[13] = static_cast<char>(0x7f); // the step count's low byte
    std::string trailing = good;
    trailing.insert(trailing.size() - 4, "\x00", 1);
    std::string foreign = good;
    foreign[0] = 'X';
    struct Case {
        const char* what;
        std::string bytes;
        int32_t day;
    };
    const Case cases[] = {
        {"a flipped bit", flipped, kDay},
        {"cut short", good.substr(0, good.size() - 9), kDay},
        {"only a header", good.substr(0, 10), kDay},
        {"empty", "", kDay},
        {"another day's", good, kDay + 1},
        {"more steps than it holds", Resealed(manySteps), kDay},
        {"bytes after the last step", Resealed(trailing), kDay},
        {"not ours", Resealed(foreign), kDay},
    };
    for (const Case& c : cases) {
        GhostRecording played;
        std::string why;
        EXPECT_FALSE(played.Load(c.bytes, c.day, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        GhostPose pose;
        EXPECT_FALSE(played.Next(pose)) << c.what << ": nothing is played";
    }
}

} // namespace
