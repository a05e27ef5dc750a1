// Buttons wired in scene files: a press (down and up over the same button) calls the named
// operation; the topmost element takes the press; hidden overlays take none.

#include "UiFixture.h"
#include "common/CaseName.h"

#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiImage.h"

namespace {

using testing_support::Probe;
using testing_support::TheJournal;

// Two overlapping buttons on the main canvas ("Play" over "Under"), a button on an overlay
// canvas drawn above both ("Share", overlapping Play), and a probe to receive the calls.
constexpr const char* kScene = R"({"objects": [
  {"name": "GamePlay", "components": [{"type": "Probe", "fields": {"label": "gp"}}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"sortingOrder": 0}}], "children": [
    {"name": "Under", "components": [
        {"type": "UiRect", "fields": {"sizeDelta": [400, 200, 0]}},
        {"type": "Image"},
        {"type": "Button", "fields": {"target": "GamePlay", "component": "Probe", "operation": "Add", "argument": 100}}]},
    {"name": "Play", "components": [
        {"type": "UiRect", "fields": {"anchoredPosition": [0, 50, 0], "sizeDelta": [300, 64, 0]}},
        {"type": "Image", "fields": {"shape": "ROUNDED", "color": [0.063, 0.094, 0.157], "alpha": 0.85,
                                      "outlineColor": [0, 0.898, 1], "outlineWidth": 2}},
        {"type": "Button", "fields": {"target": "GamePlay", "component": "Probe", "operation": "Add", "argument": 1}},
        {"type": "Button", "fields": {"target": "GamePlay", "component": "Probe", "operation": "Ping"}}],
     "children": [{"name": "PlayLabel", "components": [{"type": "UiRect", "fields": {
         "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0]}},
         {"type": "Text", "fields": {"text": "Play", "fontSize": 34, "bold": true}}]}]},
    {"name": "Panel", "components": [{"type": "UiRect", "fields": {"anchoredPosition": [-400, 0, 0]}}],
     "children": [{"name": "Back", "components": [
        {"type": "UiRect", "fields": {"sizeDelta": [100, 64, 0]}}, {"type": "Image"},
        {"type": "Button", "fields": {"target": "Canvas/Panel", "component": "GameObject", "operation": "SetActive", "argument": 0}}]}]}
  ]},
  {"name": "Overlay", "components": [{"type": "Canvas", "fields": {"sortingOrder": 5}}], "children": [
    {"name": "Share", "components": [
        {"type": "UiRect", "fields": {"anchoredPosition": [120, 50, 0], "sizeDelta": [100, 100, 0]}},
        {"type": "Image"},
        {"type": "Button", "fields": {"target": "GamePlay", "component": "Probe", "operation": "Add", "argument": 1000}}]},
    {"name": "Shade", "components": [
        {"type": "UiRect", "fields": {"anchoredPosition": [-300, -250, 0], "sizeDelta": [200, 100, 0]}},
        {"type": "Image", "fields": {"alpha": 0.5}}]}
  ]}
]})";

// Fixture shared by the pointer tests here: each test gets a freshly built scene that has already
// run one frame. The three Add buttons carry the arguments 1 (Play), 100 (Under) and 1000 (Share),
// so a single total tells which button was called and how often.
class ButtonTest : public ui_testing::UiFixture {
protected:
    void SetUp() override {
        // The journal is reached through a global accessor, so calls noted by an earlier test
        // would otherwise count towards this one.
        TheJournal().Clear();
        Build(kScene);
        Frame(); // lays out once, so presses have something to hit
        // Borrowed from the scene object, so it can only be looked up after Build and must not
        // outlive that scene.
        probe_ = Object("GamePlay").GetComponent<Probe>();
    }
    int Number() const { return probe_->number; }

    Probe* probe_ = nullptr;
};

// Play carries two Button components, and one press must run both: Add shows in the number, while
// Ping shows in the journal under the probe's label "gp". The extra idle frames check that a
// finished press is not repeated.
TEST_F(ButtonTest, PressCallsEveryWiredOperationOnce) {
    Tap(CentreOf("Play"));
    EXPECT_EQ(Number(), 1);
    EXPECT_EQ(TheJournal().Count("gp:Ping"), 1) << "second Button on the same object";
    Frames(3);
    EXPECT_EQ(Number(), 1) << "one press, one call";
}

// One drag from downOn to upOn. Both are object names, except that "nothing" stands for a point
// off every element; expected is the probe's number afterwards, 0 when no call is due.
struct DragCase {
    const char* what;
    const char* downOn;
    const char* upOn;
    int expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DragCase& c, std::ostream* out) {
    *out << c.what;
}

// The fixture already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class ButtonDrags : public ButtonTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ButtonDrags, OnlyAReleaseOverThePressedButtonCounts) {
    const DragCase& c = GetParam();
    // "nothing" has to be caught before CentreOf, since the scene has no object of that name.
    const auto at = [&](const char* name) {
        return std::string(name) == "nothing" ? glm::vec2(5, 5) : CentreOf(name);
    };
    Drag(at(c.downOn), at(c.upOn));
    EXPECT_EQ(Number(), c.expected) << c.what;
}

// Measured from the canvas centre, Play covers x -150 to 150 and y 18 to 82. Under's centre (0, 0)
// lies below that and is exposed, whereas Share's centre (120, 50) lies inside Play and Under as
// well, so only the drawing order can make its result 1000. Moving or resizing these rects in the
// scene can change what the cases prove.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonDrags,
    ::testing::Values(DragCase{"the top button takes the press, not the one under it", "Play",
                               "Play", 1},
                      DragCase{"the lower button where nothing covers it", "Under", "Under", 100},
                      DragCase{"slid off the button", "Play", "nothing", 0},
                      DragCase{"slid onto the button", "nothing", "Play", 0},
                      DragCase{"slid to another button", "Play", "Under", 0},
                      DragCase{"overlay canvas is on top", "Share", "Share", 1000}));

TEST_F(ButtonTest, PressAndReleaseInOneFrameCounts) {
    // The pointer is already up when the frame ends, yet went down and up within it. Code that
    // watched only the held flag would miss such a quick tap.
    Frame({CentreOf("Play"), false, true, true});
    EXPECT_EQ(Number(), 1);
}

// Both halves expect 1, for different reasons: the first tap adds Play's 1, and the second must
// add nothing. Had the second press fallen through to Under, the number would be 101.
TEST_F(ButtonTest, HiddenOverlaysAndSwitchedOffButtonsTakeNoPress) {
    auto* overlay = Object("Overlay").GetComponent<platform::Canvas>();
    overlay->SetEnabled(false);
    Frame();
    Tap(CentreOf("Share"));
    EXPECT_EQ(Number(), 1) << "an overlay that is not drawn lets the press through to Play";

    // Play has two Buttons, and this lookup has to yield the one wired to Add; with the Ping
    // button switched off instead, the next tap would raise the number to 2.
    Object("Play").GetComponent<platform::Button>()->interactable = false;
    Frame();
    Tap(CentreOf("Play"));
    EXPECT_EQ(Number(), 1) << "not interactable";
    EXPECT_TRUE(ui_.IsPointerOverUi()) << "but it still covers what is under it";
}

// One touch goes down on Play, slides over Shade to an empty spot and is released there. The
// answer follows the pointer's present position, not where the touch began, and the release off
// the button leaves the number at 0.
TEST_F(ButtonTest, PointerOverUiSaysWhetherATouchLandsOnTheInterface) {
    Frame({CentreOf("Play"), true, true, false});
    EXPECT_TRUE(platform::UiSystem::PointerOverUi());
    Frame({CentreOf("Shade"), true, false, false});
    EXPECT_TRUE(platform::UiSystem::PointerOverUi()) << "an image blocks too";
    Frame({glm::vec2(5, 5), true, false, false});
    EXPECT_FALSE(platform::UiSystem::PointerOverUi());
    Frame({glm::vec2(5, 5), false, false, true});
    EXPECT_EQ(Number(), 0);
}

// Back is a child of the panel it switches off, so the press deactivates the button's own parent.
// Its wiring names GameObject as the component, which reaches SetActive on the object itself, with
// argument 0 read as false.
TEST_F(ButtonTest, BackControlSwitchesItsPanelOff) {
    Tap(CentreOf("Back"));
    EXPECT_FALSE(Object("Panel").ActiveSelf());
}

// Hover brightens the outline; a held press fills with the accent and darkens the label.
TEST_F(ButtonTest, FeedbackShowsInTheDrawList) {
    auto* button = Object("Play").GetComponent<platform::Button>();
    const auto playQuad = [&]() -> const platform::UiQuad& {
        // Under, then Play's image, then its label's glyphs.
        return ui_.DrawList().quads.at(1);
    };
    const auto labelColor = [&]() { return ui_.DrawList().quads.at(2).color; };
    // Copied by value from the frame that SetUp ran, because later frames change the draw list and
    // the hover check needs the old colour.
    const glm::vec4 normalFill = playQuad().color;
    EXPECT_NEAR(normalFill.w, 0.85f, 1e-6);

    Frame({CentreOf("Play"), false, false, false});
    EXPECT_EQ(ui_.StateOf(*button), platform::Button::State::Hover);
    EXPECT_EQ(glm::vec3(playQuad().outlineColor), button->hoverOutline);
    EXPECT_EQ(playQuad().color, normalFill);

    Frame({CentreOf("Play"), true, true, false});
    EXPECT_EQ(ui_.StateOf(*button), platform::Button::State::Pressed);
    EXPECT_EQ(glm::vec3(playQuad().color), button->pressedFill);
    EXPECT_EQ(glm::vec3(labelColor()), button->pressedLabel);

    // The pointer is still held but has left the button, so the pressed look must go before the
    // release; the label returns to white.
    Frame({glm::vec2(5, 5), true, false, false});
    EXPECT_EQ(ui_.StateOf(*button), platform::Button::State::Normal) << "slid off";
    EXPECT_EQ(labelColor(), glm::vec4(1.0f));
}

// The misspelt operation "Pnig" must be reported twice, at start and again on the press, with
// different wording. No interface or pointer is involved: Press is called directly.
TEST(ButtonWiring, MistakesAreLoggedAtStartAndAtPress) {
    testing_support::RegisterTestTypes();
    platform::World world;
    platform::GameObject* target = world.CreateObject("GamePlay");
    target->AddComponent<Probe>();
    platform::GameObject* object = world.CreateObject("Broken");
    auto* button = object->AddComponent<platform::Button>();
    button->target = target;
    button->component = "Probe";
    button->operation = "Pnig";
    // Capturing has to begin before the first frame, as that is when the wiring is checked and the
    // warning logged.
    platform::LogCapture log;
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(log.Contains("Button Broken: Probe has no operation \"Pnig\"",
                             platform::LogLevel::Warning));
    button->Press();
    EXPECT_TRUE(log.Contains("Button Broken pressed: Probe has no operation \"Pnig\""));

    std::string problem;
    // The operation is still "Pnig" here, so the expected text also fixes the order of the checks:
    // a missing component is reported before an unknown operation.
    button->component = "Nope";
    EXPECT_FALSE(button->CheckWiring(problem));
    EXPECT_EQ(problem, "\"GamePlay\" has no Nope component");
    button->component.clear();
    button->operation = "Ping";
    EXPECT_TRUE(button->CheckWiring(problem)) << "sent to every component that has it";
    // Component and operation were valid just before, which leaves the missing target as the only
    // possible cause of failure.
    button->target = nullptr;
    EXPECT_FALSE(button->CheckWiring(problem));
    EXPECT_EQ(problem, "no target object");
}

} // namespace
