// The script driver's input commands: what they feed, and how bad lines fail.

#include "app/InputCommands.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using platform::Input;
using platform::Key;
using platform::TouchPhase;

// Script lines go through a ScriptDriver into a ScriptedInput, and the tests read the result back
// through the static Input calls. SetUp registers the commands with the same object it installs as
// the Input backend, so what a command feeds is what Input reads. Line() also begins a frame after
// the command, because fed input becomes readable only then.
class InputCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.headless = true;
        options.quiet = true;
        AddInputCommands(driver, input);
        Input::SetBackend(&input);
    }
    void TearDown() override { Input::SetBackend(nullptr); }

    // Runs one line and then a frame; returns what the driver printed.
    std::string Line(const std::string& text, bool ok = true) {
        out.str("");
        EXPECT_EQ(driver.RunLine(text), ok) << text << " -> " << out.str();
        input.BeginFrame();
        return out.str();
    }

    // Members are built in declaration order: runtime takes options, and driver takes runtime and
    // out, so this order must stay.
    RuntimeOptions options;
    Runtime runtime{options};
    std::ostringstream out;
    ScriptDriver driver{runtime, out};
    platform::ScriptedInput input;
};

TEST_F(InputCommandsTest, TouchMovesAndReleasesTouchZero) {
    EXPECT_EQ(Line("touch 120 340"), "");
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::mousePosition(), glm::vec2(120, 340));
    EXPECT_TRUE(Input::anyKey());

    Line("touch 130.5 -2");
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(130.5f, -2.0f));

    Line("release");
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_FALSE(Input::anyKey());
    Line("release"); // nothing held: nothing happens, no error
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputCommandsTest, KeyDownAndUpByName) {
    Line("key down V");
    EXPECT_TRUE(Input::GetKeyDown(Key::V));
    Line("key up v");
    EXPECT_TRUE(Input::GetKeyUp(Key::V));
    // Pressing by short form and releasing by full name must reach the same key, or the release
    // would not give the back action.
    Line("key down esc");
    Line("key up Escape");
    EXPECT_TRUE(Input::backPressed());
}

TEST_F(InputCommandsTest, BadLinesFailNamingWhatIsWrong) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"touch 10", "error: usage: touch X Y"},
        {"touch 10 20 30", "error: usage: touch X Y"},
        {"touch ten 20", "error: touch needs two pixel numbers, got \"ten\" \"20\""},
        {"touch 10 nan", "error: touch needs two pixel numbers, got \"10\" \"nan\""},
        {"touch 10 inf", "error: touch needs two pixel numbers"},
        {"release now", "error: usage: release"},
        {"key down", "error: usage: key down|up NAME"},
        {"key press V", "error: usage: key down|up NAME"},
        {"key down Hyper", "error: unknown key \"Hyper\""},
    };
    // The match is on a substring, so a case may give just the start of the message, as "touch 10
    // inf" does.
    for (const Case& c : cases) {
        EXPECT_NE(Line(c.line, false).find(c.error), std::string::npos) << c.line;
    }
    // A bad line must feed nothing, not even its usable part: "touch 10 20 30" starts with two
    // good numbers, yet no touch exists.
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::anyKey());
}

} // namespace
