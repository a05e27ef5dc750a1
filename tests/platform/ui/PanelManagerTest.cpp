// The panel manager: one panel at a time, a short entrance, and repeated requests for the
// panel already shown leave its entrance alone.

#include "UiFixture.h"

#include "platform/log/Log.h"
#include "platform/ui/PanelManager.h"
#include "platform/ui/UiRect.h"

namespace {

using platform::PanelManager;
using platform::PanelTransition;

// Opens and closes the two panels of this scene through a PanelManager and watches their active
// flags, scale and position. Open switches a panel on and puts it at the start of its entrance at
// once; the frames that follow carry it to rest. SetUp builds the scene anew for each test, so no
// state passes between them. ReadyMenu rests at (0, 10, 0) rather than at the origin, which tells
// a return to rest from a reset to zero.
constexpr const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Menus", "components": [{"type": "PanelManager", "fields": {
        "panels": ["Canvas/Menus/ReadyMenu", "Canvas/Menus/GoMenu"]}}], "children": [
      {"name": "ReadyMenu", "active": false, "position": [0, 10, 0],
       "components": [{"type": "UiRect", "fields": {"sizeDelta": [400, 200, 0]}}]},
      {"name": "GoMenu", "active": false,
       "components": [{"type": "UiRect", "fields": {"sizeDelta": [400, 200, 0]}}]}]}]}]})";

class PanelManagerTest : public ui_testing::UiFixture {
protected:
    void SetUp() override {
        Build(kScene);
        manager_ = Object("Menus").GetComponent<PanelManager>();
        ready_ = &Object("ReadyMenu");
        go_ = &Object("GoMenu");
        // One frame runs before the test body, so panels are opened in a scene that is already
        // going.
        Frame();
    }
    // Reads x alone, which stands for the whole scale as long as panels are scaled evenly.
    float ScaleOf(platform::GameObject* panel) const { return panel->transform().LocalScale().x; }

    PanelManager* manager_ = nullptr;
    platform::GameObject* ready_ = nullptr;
    platform::GameObject* go_ = nullptr;
};

TEST_F(PanelManagerTest, ScalesInFrom092WithAnEaseOutOverAQuarterSecond) {
    manager_->Open("ReadyMenu");
    EXPECT_TRUE(ready_->ActiveSelf());
    EXPECT_EQ(manager_->Current(), ready_);
    // Read before any frame has run: Open itself applies the start scale, so the panel is not
    // drawn at full size first.
    EXPECT_FLOAT_EQ(ScaleOf(ready_), 0.92f);
    Frame();
    const auto& rect = ready_->GetComponent<platform::UiRect>()->ScreenRect();
    EXPECT_NEAR(rect.Size().x, 400 * ScaleOf(ready_), 1e-3) << "the rect follows the scale";

    Frames(6); // 7 of 15 frames
    // A quarter second is 15 frames at 60 per second, and one frame plus six have passed. The
    // cubic ease-out gives 1 - (1 - 7/15)^3, about 0.85, so the scale is near 0.988 where a linear
    // one would be near 0.957.
    const float t = 7.0f / 15.0f;
    EXPECT_NEAR(ScaleOf(ready_), 0.92f + 0.08f * platform::EaseOutCubic(t), 1e-4);
    EXPECT_GT(ScaleOf(ready_), 0.92f + 0.08f * t) << "eases out: ahead of linear";
    EXPECT_TRUE(manager_->InTransition());
    // Makes 16 frames, one more than needed, so rounding in the summed time cannot leave the
    // entrance unfinished.
    Frames(9);
    EXPECT_FLOAT_EQ(ScaleOf(ready_), 1.0f);
    EXPECT_FALSE(manager_->InTransition());
}

TEST_F(PanelManagerTest, AskingEveryFrameDoesNotRestartTheEntrance) {
    // Twenty frames outlast the entrance; if each request restarted it, the scale would stay near
    // 0.92.
    for (int i = 0; i < 20; ++i) {
        manager_->Open("ReadyMenu");
        Frame();
    }
    EXPECT_FLOAT_EQ(ScaleOf(ready_), 1.0f);
    EXPECT_FALSE(manager_->InTransition());
}

TEST_F(PanelManagerTest, RunsInAPausedGame) {
    // Scaled time stands still here, so the entrance can finish only on unscaled time.
    world_.GetClock().SetTimeScale(0.0f);
    manager_->Open("ReadyMenu");
    Frames(16);
    EXPECT_FLOAT_EQ(ScaleOf(ready_), 1.0f);
}

TEST_F(PanelManagerTest, OpeningAnotherDismissesTheCurrentOne) {
    manager_->Open("ReadyMenu");
    // Interrupts the entrance part way, so the scale of 1 expected below has to be restored by the
    // manager.
    Frames(3);
    manager_->Open("GoMenu");
    EXPECT_FALSE(ready_->ActiveSelf());
    EXPECT_FLOAT_EQ(ScaleOf(ready_), 1.0f) << "put back at rest";
    EXPECT_EQ(ready_->transform().LocalPosition(), glm::vec3(0, 10, 0));
    EXPECT_TRUE(go_->ActiveSelf());
    EXPECT_FLOAT_EQ(ScaleOf(go_), 0.92f);

    manager_->CloseCurrent();
    EXPECT_FALSE(go_->ActiveSelf());
    EXPECT_EQ(manager_->Current(), nullptr);
    EXPECT_FLOAT_EQ(ScaleOf(go_), 1.0f);
}

TEST_F(PanelManagerTest, APanelSwitchedOffElsewhereComesInAfresh) {
    manager_->Open("ReadyMenu");
    Frames(20);
    // Hidden without CloseCurrent. Open has to heed the panel's active state as well, or the rule
    // for a panel already shown would leave it hidden.
    ready_->SetActive(false);
    manager_->Open("ReadyMenu");
    EXPECT_TRUE(ready_->ActiveSelf());
    EXPECT_FLOAT_EQ(ScaleOf(ready_), 0.92f);
}

TEST_F(PanelManagerTest, SlidesFromItsOffsetBackToWhereItRests) {
    manager_->transition = PanelTransition::Slide;
    manager_->slideFrom = {0, -120, 0};
    manager_->Open("ReadyMenu");
    // The offset is added to the resting position: 10 - 120 = -110. A slide leaves the scale at 1.
    EXPECT_EQ(ready_->transform().LocalPosition(), glm::vec3(0, -110, 0));
    EXPECT_FLOAT_EQ(ScaleOf(ready_), 1.0f);
    Frames(16);
    EXPECT_EQ(ready_->transform().LocalPosition(), glm::vec3(0, 10, 0));
}

TEST_F(PanelManagerTest, PopOvershootsThenSettles) {
    manager_->transition = PanelTransition::Pop;
    manager_->startScale = 0.5f;
    manager_->Open(go_);
    // The peak falls somewhere inside the entrance, so it is tracked on every frame; the final
    // scale alone would not show it.
    float largest = 0.0f;
    for (int i = 0; i < 16; ++i) {
        Frame();
        largest = std::max(largest, ScaleOf(go_));
    }
    EXPECT_GT(largest, 1.0f);
    EXPECT_FLOAT_EQ(ScaleOf(go_), 1.0f);
}

TEST_F(PanelManagerTest, OperationsAndUnknownNames) {
    // The argument is an index into the panels list counted from zero, so 1 opens GoMenu.
    EXPECT_TRUE(platform::World::CallOperation(*manager_, "Open", 1));
    EXPECT_EQ(manager_->Current(), go_);
    EXPECT_TRUE(platform::World::CallOperation(*manager_, "CloseCurrent", 0));
    EXPECT_EQ(manager_->Current(), nullptr);

    platform::LogCapture log;
    manager_->Open("Nope");
    manager_->Open("Nope");
    int lines = 0;
    for (const auto& line : log.Lines()) {
        lines += line.text == "PanelManager Menus: no panel \"Nope\"" ? 1 : 0;
    }
    EXPECT_EQ(lines, 1) << "asked every frame, told once";
    EXPECT_EQ(manager_->Current(), nullptr);
}

} // namespace
