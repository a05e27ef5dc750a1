// The Settings panel's "Smooth edges" switch in the real Game scene: the device's choice
// without a stored "msaa", the switch stored at once and kept over a relaunch, --msaa over
// both, and a damaged stored value set aside with a log line.

#include "app/Options.h"
#include "app/Runtime.h"
#include "platform/log/Log.h"
#include "platform/settings/sqlite/SqliteSettings.h"
#include "platform/ui/Text.h"
#include "session/MYSpawnManager.h"
#include "session/SmoothEdges.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

class SmoothEdgesTest : public ::testing::Test {
protected:
    // The process id in the name keeps test processes that run side by side from sharing one
    // store. Deleting any left-over file first means the first launch finds no stored "msaa".
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("skyreach-msaa-" + std::to_string(::getpid()) + ".db");
        std::filesystem::remove(path_);
    }
    void TearDown() override {
        // The runtime goes before its settings file, so nothing of it still uses the store when
        // the file is deleted.
        runtime_.reset();
        std::filesystem::remove(path_);
    }

    // Writes past the runtime, straight into the file the next Launch opens. In the damaged-value
    // loop the previous runtime is still alive here; it is the relaunch that reads the new number.
    void Store(int samples) { platform::SqliteSettings::Open(path_.string())->SetInt("msaa", samples); }

    // The default -1 means that no --msaa was given. The ASSERT only leaves this helper, so a
    // failed start is reported but does not by itself end the calling test.
    void Launch(int msaa = -1) {
        // A relaunch ends the old runtime first, so whatever the new one knows of the switch has
        // come through the settings file.
        runtime_.reset();
        RuntimeOptions options = HeadlessGameOptions();
        options.settings = path_.string();
        options.msaa = msaa;
        runtime_ = std::make_unique<Runtime>(options);
        std::string error;
        ASSERT_TRUE(runtime_->Start(error)) << error;
        runtime_->RunFrames(3);
        runtime_->World().Find("GamePlay")->GetComponent<MYSpawnManager>()->Music_Click();
        runtime_->RunFrames(1);
    }

    // Asks the renderer rather than the settings, so the tests see what took effect and not just
    // what was written.
    int Samples() { return runtime_->GetRenderer().Samples(); }
    std::string Label() {
        platform::GameObject* o = runtime_->World().FindAny("SmoothEdgesText");
        return o != nullptr ? o->GetComponent<platform::Text>()->text : "(no label)";
    }
    // An empty result means that nothing was ever stored, which differs from a stored 0: the
    // player's own "off".
    std::optional<int> Stored() { return SmoothEdges::Stored(runtime_->Settings()); }
    void Toggle() {
        runtime_->World().FindAny("SmoothEdgesRow")->GetComponent<SmoothEdges>()->Toggle();
    }

    std::filesystem::path path_;
    std::unique_ptr<Runtime> runtime_;
};

TEST_F(SmoothEdgesTest, TheSwitchIsStoredAtOnceAndKeptOverARelaunch) {
    Launch();
    EXPECT_EQ(Samples(), 0) << "the headless device chooses none";
    EXPECT_EQ(Label(), "OFF");
    EXPECT_EQ(Stored(), std::nullopt);
    Toggle();
    EXPECT_EQ(Samples(), SmoothEdges::kOnSamples);
    EXPECT_EQ(Label(), "ON");
    EXPECT_EQ(Stored(), SmoothEdges::kOnSamples);
    Launch();
    EXPECT_EQ(Samples(), SmoothEdges::kOnSamples);
    EXPECT_EQ(Label(), "ON");
    Toggle();
    EXPECT_EQ(Samples(), 0);
    EXPECT_EQ(Label(), "OFF");
    EXPECT_EQ(Stored(), 0) << "off is stored too, so the device's choice no longer applies";
}

// The launches with 0 and 2 must not write their value back: the last one, without the option,
// still finds the 8 stored at the top.
TEST_F(SmoothEdgesTest, TheCommandLineWinsOverTheStoredChoice) {
    Store(8);
    Launch(0);
    EXPECT_EQ(Samples(), 0);
    EXPECT_EQ(Label(), "OFF");
    Launch(2);
    EXPECT_EQ(Samples(), 2);
    Launch();
    EXPECT_EQ(Samples(), 8) << "without --msaa the stored choice holds";
}

TEST_F(SmoothEdgesTest, ADamagedStoredValueLeavesTheChoiceToTheDevice) {
    for (int damaged : {3, -4, 1000}) {
        Store(damaged);
        // The capture starts before the launch because the warning is logged while the runtime
        // comes up.
        platform::LogCapture log;
        Launch();
        EXPECT_EQ(Samples(), 0) << damaged;
        EXPECT_TRUE(log.Contains("\"msaa\" holds " + std::to_string(damaged), platform::LogLevel::Warning));
        Toggle();
        EXPECT_EQ(Stored(), SmoothEdges::kOnSamples) << "the switch writes a sound value over it";
    }
}

} // namespace
