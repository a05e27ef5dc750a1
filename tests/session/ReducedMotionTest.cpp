// The "Reduced motion" switch: what the stored int "reducedMotion" gives at start, including
// values no version of the game writes, and what a press stores and shows.

#include "common/GameEnvironment.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Text.h"
#include "session/ReducedMotion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One row of the start table. An empty stored means the key is not written at all, which is a
// different case from a stored 0. logged tells whether reading the value must leave a warning.
struct StoredCase {
    const char* name;
    std::optional<int32_t> stored;
    bool on;
    bool logged;
};

void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

class ReducedMotionStoredTest : public ::testing::TestWithParam<StoredCase> {};

TEST_P(ReducedMotionStoredTest, StartReadsTheStoredSwitch) {
    const StoredCase& c = GetParam();
    testing_support::GameEnvironment env(1);
    if (c.stored) {
        env.store.SetInt(ReducedMotion::kKey, *c.stored);
    }
    // The static starts at the opposite of the expected value, so a start that leaves it alone
    // fails. For the row "on" it begins as false and has to become true.
    ReducedMotion::on = !c.on;
    platform::World world;
    platform::GameObject* row = world.CreateObject("Row");
    auto* label = row->AddComponent<platform::Text>();
    auto* motion = row->AddComponent<ReducedMotion>();
    motion->label = label;
    // The capture opens before the frame, because the stored value is read, and a bad one
    // reported, while that frame runs.
    const platform::LogCapture log;
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(ReducedMotion::on, c.on);
    EXPECT_EQ(label->text, c.on ? "ON" : "OFF");
    EXPECT_EQ(log.Contains("\"reducedMotion\" holds", platform::LogLevel::Warning), c.logged);
    // What was stored is left as it was.
    EXPECT_EQ(env.store.HasKey(ReducedMotion::kKey), c.stored.has_value());
}

// Anything but 1 reads as off. A missing key and 0 do so silently, while 7 and -1 also leave the
// warning.
INSTANTIATE_TEST_SUITE_P(Table, ReducedMotionStoredTest,
                         ::testing::Values(StoredCase{"missing", std::nullopt, false, false},
                                           StoredCase{"off", 0, false, false},
                                           StoredCase{"on", 1, true, false},
                                           StoredCase{"unknown", 7, false, true},
                                           StoredCase{"negative", -1, false, true}));

TEST(ReducedMotionTest, EachPressFlipsStoresAndShows) {
    testing_support::GameEnvironment env(1);
    platform::World world;
    platform::GameObject* row = world.CreateObject("Row");
    auto* label = row->AddComponent<platform::Text>();
    auto* motion = row->AddComponent<ReducedMotion>();
    motion->label = label;
    world.Frame(1.0f / 60.0f);
    // With nothing stored the switch starts off. The two presses below count from here, giving 1
    // and "ON", then 0 and "OFF", so a wrong start ends the test.
    ASSERT_FALSE(ReducedMotion::on);
    motion->Toggle();
    EXPECT_TRUE(ReducedMotion::on);
    EXPECT_EQ(env.store.GetInt(ReducedMotion::kKey), 1);
    EXPECT_EQ(label->text, "ON");
    motion->Toggle();
    EXPECT_FALSE(ReducedMotion::on);
    EXPECT_EQ(env.store.GetInt(ReducedMotion::kKey), 0);
    EXPECT_EQ(label->text, "OFF");
}

} // namespace
