// Every screen that comes up over a run (game over, the pause menu, the dialogs) keeps its
// title readable over whatever the frozen run shows behind it: a bright obstacle through the
// title was the fault. Behind each title, and behind the run's yellow "BEST n" (which flew
// over gold doors), the layers of its own screen let at most a small share of the 3D picture
// through.

#include "GameSceneFixture.h"

#include "platform/render/ScreenTint.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiScreen.h"
#include "tunnel/MYTunnel.h"

namespace {

class TitleBackdropTest : public GameSceneFixture {
protected:
    struct Title {
        std::string name;
        float seeThrough = 1.0f; // the share of the 3D picture behind it
    };
    // The titles of every screen up now. The main menu stands over its own scenery, never
    // over a run (below).
    void Collect(std::vector<Title>& titles) {
        for (const auto& o : runtime_->World().Objects()) {
            if (o->GetComponent<platform::UiScreen>() == nullptr || !o->ActiveInHierarchy() ||
                o->Name() == "MainMenuPanel") {
                continue;
            }
            if (!Drawn(*o)) {
                continue;
            }
            float through = 1.0f;
            std::vector<std::pair<platform::UiBox, float>> layers;
            Walk(o->transform(), through, titles, layers);
        }
    }
    // Whether the canvas the object is drawn on is drawn.
    static bool Drawn(const platform::GameObject& o) {
        for (const platform::Transform* t = &o.transform(); t != nullptr; t = t->Parent()) {
            if (const auto* canvas = t->gameObject().GetComponent<platform::Canvas>()) {
                return canvas->Enabled();
            }
        }
        return false;
    }
    // Walks a screen in drawing order; each title gets the layers drawn before it.
    void Walk(platform::Transform& t, float& through, std::vector<Title>& titles,
              std::vector<std::pair<platform::UiBox, float>>& layers) {
        platform::GameObject& o = t.gameObject();
        if (!o.ActiveInHierarchy()) {
            return;
        }
        const auto* rect = o.GetComponent<platform::UiRect>();
        const auto* text = o.GetComponent<platform::Text>();
        const bool title = text != nullptr && text->fontSize >= 40 && o.Name().size() >= 5 &&
                           o.Name().compare(o.Name().size() - 5, 5, "Title") == 0;
        if (rect != nullptr && (title || o.Name() == "BestGamePlay")) {
            float share = through;
            const platform::UiBox& box = rect->ScreenRect();
            for (const auto& [layer, alpha] : layers) {
                if (layer.Contains(box.min) && layer.Contains(box.max - glm::vec2(1.0f))) {
                    share *= 1.0f - alpha;
                }
            }
            titles.push_back({o.Name(), share});
        }
        const auto* image = o.GetComponent<platform::UiImage>();
        if (rect != nullptr && image != nullptr && image->Enabled() &&
            image->shape != platform::ImageShape::Ring) {
            layers.emplace_back(rect->ScreenRect(), image->alpha);
        }
        if (rect != nullptr && o.GetComponent<platform::RawImage>() != nullptr) {
            layers.emplace_back(rect->ScreenRect(), 1.0f);
        }
        if (const auto* tint = o.GetComponent<platform::ScreenTint>(); tint && tint->Enabled()) {
            through *= 1.0f - tint->alpha;
        }
        for (platform::Transform* child : t.Children()) {
            Walk(*child, through, titles, layers);
        }
    }
};

TEST_F(TitleBackdropTest, EveryTitleAndTheRunsBestStandOnAnAlmostOpaqueBackdrop) {
    constexpr float kMostThrough = 0.15f;
    Launch();
    std::vector<Title> titles;
    // The in-run display first, in a run; then, on a fresh launch, every screen over one.
    StartSurvival();
    runtime_->RunFrames(30);
    Collect(titles);
    Launch();
    for (const char* screen :
         {"GameOverPanel", "PausePanel", "QuitConfirm", "LeaveConfirm", "videoNotAvailable",
          "rateUsObject", "marketingCanvas", "updateVersionInfo"}) {
        Object(screen).SetActive(true);
    }
    for (const char* overlay : {"ShareFBCanvas", "FBShipCanvas", "GameServicesCanvas",
                                "ShareSheetCanvas", "DialogCanvas"}) {
        Object(overlay).GetComponent<platform::Canvas>()->Show();
    }
    runtime_->RunFrames(30); // past every fade-in
    Collect(titles);
    for (const char* expected :
         {"BestGamePlay", "GameOverTitle", "PauseTitle", "QuitTitle", "LeaveTitle"}) {
        EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [&](const Title& t) {
            return t.name == expected;
        })) << expected;
    }
    for (const Title& t : titles) {
        EXPECT_LE(t.seeThrough, kMostThrough) << t.name;
    }
}

// Back to the main menu from a run, by the game-over screen or the pause menu, the menu
// stands over its drifting scenery again: none of the run's pieces and obstacles is left.
TEST_F(TitleBackdropTest, TheMainMenuAfterARunStandsOverItsOwnScenery) {
    struct Way {
        const char* name;
        std::function<void(TitleBackdropTest&)> leave;
    };
    const Way ways[] = {{"game over",
                         [](TitleBackdropTest& t) {
                             for (int i = 0; i < 60 * 120 && !t.Active("ContinueOffer"); ++i) {
                                 t.runtime_->RunFrames(1);
                             }
                             ASSERT_TRUE(t.Active("ContinueOffer"));
                             t.Tap("DeclineButton");
                             t.runtime_->RunFrames(30);
                             t.Tap("GameOverMenuButton");
                         }},
                        {"pause", [](TitleBackdropTest& t) {
                             t.runtime_->RunFrames(kFirstCountdownFrames + 60);
                             t.Tap("PauseButton");
                             t.runtime_->RunFrames(30);
                             t.Tap("PauseMenuButton");
                         }}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Launch();
        StartSurvival();
        way.leave(*this);
        runtime_->RunFrames(2);
        ASSERT_TRUE(Active("MainMenuPanel"));
        EXPECT_TRUE(Spawn().menuBackdrop);
        ASSERT_FALSE(Spawn().tunnelList.empty());
        for (const auto& piece : Spawn().tunnelList) {
            ASSERT_TRUE(piece);
            EXPECT_TRUE(piece->GetComponent<MYTunnel>()->scenery) << piece->Name();
        }
        int obstacles = 0;
        for (const auto& o : runtime_->World().Objects()) {
            obstacles += o->ActiveInHierarchy() && o->CompareTag("MyFinish") ? 1 : 0;
        }
        EXPECT_EQ(obstacles, 0);
        // The next run lays its own track as ever.
        StartSurvival();
        EXPECT_FALSE(Spawn().menuBackdrop);
    }
}

} // namespace
