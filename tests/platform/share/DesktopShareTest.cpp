// The desktop share sheet and dialog on their in-game panels: what Share and Cancel report,
// which address the browser gets, and when the target app counts as installed.

#include "platform/device/Device.h"
#include "platform/input/InputSystem.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/scene/World.h"
#include "platform/share/desktop/DesktopShare.h"
#include "platform/share/desktop/SharePanel.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ShareOutcome;

// Builds both panels in a small world and puts a recorder in place of the browser. The sheets and
// dialogs under test are never handed a panel; the tests drive the panel directly and then look at
// what came back through the request's callback.
class DesktopShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Input::SetBackend(&input);
        world.AddSystem(&inputSystem);
        platform::GameObject* sheetObject = world.CreateObject("Sheet");
        sheetObject->AddComponent<platform::Canvas>()->SetEnabled(false);
        panel = sheetObject->AddComponent<platform::SharePanel>();
        panel->title = world.CreateObject("Title")->AddComponent<platform::Text>();
        panel->text = world.CreateObject("Text")->AddComponent<platform::Text>();
        panel->picture = world.CreateObject("Picture")->AddComponent<platform::RawImage>();
        platform::GameObject* dialogObject = world.CreateObject("Dialog");
        dialogObject->AddComponent<platform::Canvas>()->SetEnabled(false);
        dialogPanel = dialogObject->AddComponent<platform::DialogPanel>();
        dialogPanel->title = world.CreateObject("DialogTitle")->AddComponent<platform::Text>();
        dialogPanel->message = world.CreateObject("DialogMessage")->AddComponent<platform::Text>();
        dialogPanel->buttonLabel = world.CreateObject("DialogButton")->AddComponent<platform::Text>();
        // Records each address and answers with browserStarts, so a test decides whether the
        // launch succeeds and no real browser is involved.
        platform::Device::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return browserStarts;
        });
        // One frame passes before the test body, so the new components have had their Start.
        world.Frame(1.0f / 60.0f);
    }
    // The opener captures this fixture and the input backend is one of its members. Both were
    // registered through static calls, so they are unhooked here before the fixture is destroyed.
    void TearDown() override {
        platform::Device::SetUrlOpener(nullptr);
        platform::Input::SetBackend(nullptr);
    }
    // Sends the same request each time, with a picture file that is not expected to exist, so the
    // tests cover sharing without a loadable picture. The callback copies its result into outcome
    // and chosen.
    void Open(platform::DesktopShareSheet& sheet) {
        platform::ShareRequest request;
        request.title = "A title";
        request.text = "https://example.com/store?id=1";
        request.file = "no such file.png";
        request.target = "com.facebook.katana";
        request.done = [this](ShareOutcome o, const std::string& app) {
            outcome = o;
            chosen = app;
        };
        sheet.Open(std::move(request));
    }

    // The order of these three matters: inputSystem is built from input, and world, which holds a
    // pointer to inputSystem, is declared last so that it is destroyed first.
    platform::ScriptedInput input;
    platform::InputSystem inputSystem{input};
    platform::World world;
    platform::SharePanel* panel = nullptr;
    platform::DialogPanel* dialogPanel = nullptr;
    std::vector<std::string> opened;
    bool browserStarts = true;
    // Empty until the callback runs, which tells "not answered yet" apart from NotShared.
    std::optional<ShareOutcome> outcome;
    std::string chosen;
};

// One sheet serves both rounds, so this also covers reopening. chosen is not reset between them:
// the empty string expected in the failed round has to come from the callback overwriting the
// first round's app name.
TEST_F(DesktopShareTest, ShareOpensTheWebShareAddressAndReportsTheOutcome) {
    platform::DesktopShareSheet sheet("https://share.example/?u=", true);
    for (const bool starts : {true, false}) {
        SCOPED_TRACE(starts ? "browser started" : "browser failed");
        browserStarts = starts;
        opened.clear();
        outcome.reset();
        Open(sheet);
        EXPECT_TRUE(panel->IsOpen());
        EXPECT_EQ(panel->title->text, "A title");
        EXPECT_EQ(panel->text->text, "https://example.com/store?id=1");
        EXPECT_FALSE(outcome.has_value()) << "the outcome waits for the player";
        panel->Share();
        // The prefix is used as it stands and only the shared text is encoded: ":" becomes %3A,
        // "/" %2F, "?" %3F and "=" %3D, while letters, digits and dots stay. The address is
        // recorded in the failed round too, since the opener is called before it answers.
        EXPECT_EQ(opened, std::vector<std::string>{"https://share.example/?u=https%3A%2F%2Fexample.com%2Fstore%3Fid%3D1"});
        EXPECT_EQ(outcome, starts ? ShareOutcome::Shared : ShareOutcome::NotShared);
        EXPECT_EQ(chosen, starts ? "com.facebook.katana" : "");
        EXPECT_FALSE(panel->IsOpen());
    }
}

TEST_F(DesktopShareTest, CancelReportsNotShared) {
    platform::DesktopShareSheet sheet("", true);
    Open(sheet);
    panel->Cancel();
    EXPECT_EQ(outcome, ShareOutcome::NotShared);
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_TRUE(opened.empty());
    // Without a web share address the text itself is what Share opens.
    Open(sheet);
    panel->Share();
    // With an empty prefix the text is passed on unencoded; escaping its ":" and "/" would leave
    // something a browser can't open as an address.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/store?id=1"});
}

// SetUp has installed an opener for both checks, so the constructor's second argument alone makes
// the difference.
TEST_F(DesktopShareTest, TheTargetIsInstalledWhenABrowserOpenerExistsAndTheRunAllowsIt) {
    EXPECT_TRUE(platform::DesktopShareSheet("", true).IsAppInstalled("com.facebook.katana"));
    EXPECT_FALSE(platform::DesktopShareSheet("", false).IsAppInstalled("com.facebook.katana"));
}

TEST_F(DesktopShareTest, WithoutAPanelTheRequestReportsNotShared) {
    platform::Destroy(&panel->gameObject());
    // Lets the destruction complete before the sheet looks for a panel. From here on the panel
    // pointer must not be used.
    world.Frame(1.0f / 60.0f);
    platform::DesktopShareSheet sheet("", true);
    Open(sheet);
    EXPECT_EQ(outcome, ShareOutcome::NotShared);
}

// Each Show arms the action for one press: two rounds bring pressed to 2, and the extra press on
// the closed dialog leaves it there.
TEST_F(DesktopShareTest, TheDialogShowsItsTextsAndRunsItsActionOnce) {
    platform::DesktopDialog dialog;
    int pressed = 0;
    for (int round = 0; round < 2; ++round) {
        dialog.Show("Facebook", "A message", "Ok", [&] { ++pressed; });
        EXPECT_TRUE(dialogPanel->IsOpen());
        EXPECT_EQ(dialogPanel->title->text, "Facebook");
        EXPECT_EQ(dialogPanel->message->text, "A message");
        EXPECT_EQ(dialogPanel->buttonLabel->text, "Ok");
        dialogPanel->Press();
        EXPECT_FALSE(dialogPanel->IsOpen());
    }
    dialogPanel->Press(); // closed: nothing more
    EXPECT_EQ(pressed, 2);
}

TEST(PercentEncodeTest, KeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(platform::PercentEncode("aZ09-._~"), "aZ09-._~");
    // Encoding works on bytes, not characters: "é" is two bytes in UTF-8, C3 and A9, and so gives
    // two escapes. A space becomes %20, not "+".
    EXPECT_EQ(platform::PercentEncode("a b/c?d=é"), "a%20b%2Fc%3Fd%3D%C3%A9");
}

} // namespace
