// Every screen of the real scene, reached by a player's presses, at window sizes from the
// smallest supported portrait window to a 32:9 monitor, and after a live resize: on each, no
// control or text runs off the screen, no text spills out of its own rect, and no two
// controls or texts lie over one another (a label is allowed inside its own button).

#include "GameSceneFixture.h"

#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/screen/Screen.h"
#include "platform/share/desktop/SharePanel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct WindowCase {
    const char* name;
    int width;
    int height;
    // A live resize: the game starts at this size and the window is then dragged to the one
    // above (0: no resize).
    int startWidth = 0;
    int startHeight = 0;
    // A phone's notch and bars: everything keeps inside the rectangle they leave.
    platform::SafeInsets insets{};
};

const WindowCase kWindows[] = {
    {"smallest portrait", 320, 480},
    {"thinner than the smallest", 301, 1000},
    {"tall window", 700, 900},
    {"four by three", 1024, 768},
    {"sixteen by nine", 1280, 720},
    {"ultrawide", 2560, 1080},
    {"thirty two by nine", 3840, 1080},
    {"resized to portrait", 700, 900, 1280, 720},
    {"resized to ultrawide", 3840, 1080, 700, 900},
    {"notched portrait phone", 1080, 2340, 0, 0, {0, 90, 0, 60}},
    {"notched landscape phone", 2340, 1080, 0, 0, {90, 0, 90, 40}},
};

// Pixels two boxes may share at an edge without counting as lying over one another.
constexpr float kSlack = 1.0f;

// One thing on screen a player reads or presses.
struct Piece {
    std::string name;
    platform::UiBox box; // pixels; for a text, round all its glyphs
    platform::GameObject* object = nullptr;
    std::vector<platform::UiBox> glyphs; // a text's ink, glyph by glyph
};

bool Overlap(const platform::UiBox& a, const platform::UiBox& b) {
    const platform::UiBox both = platform::Intersect(a, b);
    return both.max.x - both.min.x > kSlack && both.max.y - both.min.y > kSlack;
}

// Texts are compared glyph by glyph: the short last line of a paragraph may end beside a
// button that the paragraph's longer lines pass above.
bool Overlap(const Piece& a, const Piece& b) {
    if (!Overlap(a.box, b.box)) {
        return false;
    }
    const std::vector<platform::UiBox> wholeA{a.box};
    const std::vector<platform::UiBox> wholeB{b.box};
    for (const platform::UiBox& ga : a.glyphs.empty() ? wholeA : a.glyphs) {
        for (const platform::UiBox& gb : b.glyphs.empty() ? wholeB : b.glyphs) {
            if (Overlap(ga, gb)) {
                return true;
            }
        }
    }
    return false;
}

bool Inside(const platform::UiBox& inner, const platform::UiBox& outer) {
    return inner.min.x >= outer.min.x - kSlack && inner.min.y >= outer.min.y - kSlack &&
           inner.max.x <= outer.max.x + kSlack && inner.max.y <= outer.max.y + kSlack;
}

bool IsUnder(const platform::GameObject* object, const platform::GameObject* ancestor) {
    for (const platform::Transform* t = &object->transform(); t != nullptr; t = t->Parent()) {
        if (&t->gameObject() == ancestor) {
            return true;
        }
    }
    return false;
}

std::string Describe(const Piece& p) {
    std::ostringstream s;
    s << p.name << " [" << p.box.min.x << "," << p.box.min.y << " .. " << p.box.max.x << ","
      << p.box.max.y << "]";
    return s.str();
}

class WindowSizesTest : public GameSceneFixture, public ::testing::WithParamInterface<WindowCase> {
protected:
    platform::UiSystem& Ui() { return *platform::UiSystem::Current(); }

    // The ink of a text as the UI system draws it: its glyphs laid out in its rect, without
    // the empty border each glyph's bitmap carries.
    Piece Ink(platform::Text& text, const platform::UiBox& rect) {
        const int pixels =
            std::max(1, static_cast<int>(
                            std::lround(static_cast<float>(text.fontSize) * Ui().Metrics().scale)));
        std::vector<platform::PlacedGlyph> placed;
        platform::LayoutText(Ui().Fonts(), text.StyleAt(pixels), text.text, rect.Size(), placed);
        Piece ink{text.gameObject().Name() + " \"" + text.text + "\"",
                  {glm::vec2(1e9f), glm::vec2(-1e9f)},
                  &text.gameObject(),
                  {}};
        const glm::vec2 pad(static_cast<float>(platform::FontAtlas::kPadding));
        for (const platform::PlacedGlyph& g : placed) {
            const platform::UiBox glyph{rect.min + g.min + pad, rect.min + g.max - pad};
            ink.glyphs.push_back(glyph);
            ink.box.min = glm::min(ink.box.min, glyph.min);
            ink.box.max = glm::max(ink.box.max, glyph.max);
        }
        return ink;
    }

    // What a text is drawn on: the nearest card, row or button above it, else the screen.
    static const platform::UiRect* Backing(const platform::GameObject& text) {
        for (const platform::Transform* t = text.transform().Parent(); t != nullptr;
             t = t->Parent()) {
            const platform::GameObject& o = t->gameObject();
            auto* image = o.GetComponent<platform::UiImage>();
            auto* rect = o.GetComponent<platform::UiRect>();
            if (image != nullptr && image->Enabled() && rect != nullptr) {
                return rect;
            }
        }
        return nullptr;
    }

    // The controls and texts of the screen on top, as laid out in the last frame.
    std::vector<Piece> PiecesOnTop() {
        std::vector<Piece> pieces;
        platform::UiScreen* top = Ui().TopScreen();
        if (top == nullptr) {
            return pieces;
        }
        std::vector<platform::UiRect*> rects;
        top->gameObject().GetComponentsInChildren(rects);
        for (platform::UiRect* r : rects) {
            platform::GameObject& o = r->gameObject();
            const platform::UiBox box = r->ScreenRect();
            if (!o.ActiveInHierarchy() || !(box.Size().x > 0.0f) || !(box.Size().y > 0.0f)) {
                continue;
            }
            auto* button = o.GetComponent<platform::Button>();
            auto* slider = o.GetComponent<platform::Slider>();
            if ((button != nullptr && button->Enabled()) ||
                (slider != nullptr && slider->Enabled())) {
                pieces.push_back({o.Name(), box, &o, {}});
            }
            auto* text = o.GetComponent<platform::Text>();
            if (text != nullptr && text->Enabled() && !text->text.empty()) {
                Piece ink = Ink(*text, box);
                // A text stays on the card or button it is drawn on: one that spills over
                // its edge looks cut off.
                if (const platform::UiRect* backing = Backing(o)) {
                    EXPECT_TRUE(Inside(ink.box, backing->ScreenRect()))
                        << Describe(ink) << " spills out of "
                        << Describe(
                               {backing->gameObject().Name(), backing->ScreenRect(), nullptr, {}});
                }
                pieces.push_back(std::move(ink));
            }
        }
        return pieces;
    }

    // A control laid over the whole card it belongs to (a locked ship's badge) stands for the
    // card: the texts printed on that card lie under it on purpose.
    static bool CoversCardOf(const Piece& control, const Piece& text) {
        if (text.glyphs.empty() || !control.glyphs.empty()) {
            return false;
        }
        const platform::UiRect* card = Backing(*text.object);
        return card != nullptr && IsUnder(control.object, &card->gameObject()) &&
               Inside(card->ScreenRect(), control.box);
    }

    // The screen `expected` is on top, wholly on screen, nothing in it over anything else.
    void ExpectClean(const char* what, const std::string& expected, std::vector<Piece> extra = {}) {
        SCOPED_TRACE(what);
        runtime_->RunFrames(40); // entrance animations and fades have ended
        platform::UiScreen* top = Ui().TopScreen();
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->gameObject().Name(), expected);
        std::vector<Piece> pieces = PiecesOnTop();
        ASSERT_FALSE(pieces.empty());
        pieces.insert(pieces.end(), extra.begin(), extra.end());
        const platform::SafeInsets& in = GetParam().insets;
        const platform::UiBox screen{{static_cast<float>(in.left), static_cast<float>(in.bottom)},
                                     {static_cast<float>(platform::Screen::Width() - in.right),
                                      static_cast<float>(platform::Screen::Height() - in.top)}};
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& a = pieces[i];
            EXPECT_TRUE(Inside(a.box, screen)) << Describe(a) << " runs off the screen";
            for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                const Piece& b = pieces[j];
                // A button's own label, a slider's knob: one inside the other is meant.
                const bool nested = a.object != nullptr && b.object != nullptr &&
                                    (IsUnder(a.object, b.object) || IsUnder(b.object, a.object) ||
                                     CoversCardOf(a, b) || CoversCardOf(b, a));
                if (!nested && Overlap(a, b)) {
                    ADD_FAILURE() << Describe(a) << " lies over " << Describe(b);
                }
            }
        }
    }

    // The joystick's ring as far as the knob reaches, in pixels.
    std::vector<Piece> Joystick() {
        const platform::InputBackend& input = platform::Input::Backend();
        const glm::vec2 c = input.VirtualStickCentre();
        const float r = input.VirtualStickRadius();
        EXPECT_GT(r, 0.0f);
        return {{"joystick", {c - glm::vec2(r), c + glm::vec2(r)}, nullptr, {}}};
    }

    // The shop's ship previews are a 3D stage drawn under the cards: each backdrop, corner to
    // corner, lands inside its own card.
    void ExpectPreviewsInTheirCards() {
        auto* camera = Object("ShopCamera").GetComponent<platform::Camera>();
        ASSERT_NE(camera, nullptr);
        for (int i = 0; i < 8; ++i) {
            const std::string n = std::to_string(i);
            const platform::Transform& backdrop = Object("ShopBackdrop" + n).transform();
            const glm::vec3 half = backdrop.LocalScale() * 0.5f;
            const platform::UiBox card =
                Object("Item" + n).GetComponent<platform::UiRect>()->ScreenRect();
            for (const glm::vec3 corner :
                 {glm::vec3(-half.x, -half.y, 0), glm::vec3(half.x, half.y, 0)}) {
                const glm::vec3 at = camera->WorldToScreenPoint(backdrop.Position() + corner);
                EXPECT_TRUE(Inside({glm::vec2(at), glm::vec2(at)}, card))
                    << "ship preview " << n << " at " << at.x << "," << at.y << " outside "
                    << Describe({"Item" + n, card, nullptr, {}});
            }
        }
    }

    // Flies on, unsteered, until the ship hits something and the offer comes up.
    void FlyIntoTheOffer() {
        for (int i = 0; i < 60 * 120 && !Active("ContinueOffer"); ++i) {
            runtime_->RunFrames(1);
        }
    }

    // Flies on, unsteered, until a run that has no offer ends.
    void FlyIntoGameOver() {
        for (int i = 0; i < 60 * 120 && !Active("GameOverPanel"); ++i) {
            runtime_->RunFrames(1);
        }
    }

    void LaunchAtSize(bool phone = false) {
        const WindowCase& c = GetParam();
        if (c.startWidth == 0) {
            Launch(false, c.width, c.height, [&c, phone](RuntimeOptions& o) {
                o.safeArea = c.insets;
                o.phone = phone;
            });
            return;
        }
        Launch(false, c.startWidth, c.startHeight, [phone](RuntimeOptions& o) { o.phone = phone; });
        runtime_->RunFrames(30);
        platform::Screen::SetSize(c.width, c.height);
        runtime_->RunFrames(2);
    }
};

TEST_P(WindowSizesTest, MenusAndDialogsStayWholeAndApart) {
    LaunchAtSize();
    ExpectClean("main menu", "MainMenuPanel");
    Tap("PlayButton");
    ExpectClean("mode selection", "ModeSelect");
    Tap("PastDaysButton");
    ExpectClean("past days", "PastDaysPanel");
    Tap("PastDaysBackButton");
    Tap("MineButton");
    ExpectClean("mode share prompt", "FBCanvas");
    Tap("BackShareButton");
    Tap("ModeBackButton");
    Tap("ShopButton");
    ExpectClean("shop", "UnlockShip");
    ExpectPreviewsInTheirCards();
    Tap("FBShipButton");
    ExpectClean("ship share prompt", "FBCanvas2");
    Tap("ShareShipButton");
    ExpectClean("share sheet", "ShareSheetCanvas");
    Tap("ShareSheetCancel");
    Tap("FBBackButton");
    Tap("ShopBackButton");
    Tap("SettingsButton");
    ExpectClean("settings", "MusicMenuPanel");
    Tap("SettingsBackButton");
    Tap("HelpButton");
    ExpectClean("help", "HelpPanel");
    if (platform::DesktopControlsShown()) {
        platform::Device::SetPicturesFolder((dir_ / "Pictures").string());
        Tap("ScreenshotButton");
        runtime_->RunFrames(1);
        ASSERT_TRUE(Active("ScreenshotNotice"));
        ExpectClean("help with the screenshot notice", "HelpPanel");
        platform::Device::SetPicturesFolder("");
    }
    Tap("HelpBackButton");
    Tap("LeaderboardsButton");
    ExpectClean("leaderboards", "GameServicesCanvas");
    Tap("ServicesBackButton");
    Tap("AchievementsButton");
    ExpectClean("achievements", "GameServicesCanvas");
    Tap("ServicesBackButton");
#ifdef SKYREACH_DESKTOP_CONTROLS
    Tap("QuitButton");
    ExpectClean("quit confirmation", "QuitConfirm");
    Tap("QuitCancelButton");
#endif
    // The prompts that come up by themselves over the main menu, each closed by its control.
    const struct {
        const char* screen;
        const char* close;
    } prompts[] = {{"rateUsObject", "LaterButton"},
                   {"updateVersionInfo", "cancleButton"},
                   {"videoNotAvailable", "videoNotAvailable Close"},
                   {"marketingCanvas", "PosterBackButton"},
                   {"ServicesNotice", "ServicesNoticeButton"}};
    for (const auto& p : prompts) {
        Object(p.screen).SetActive(true);
        ExpectClean(p.screen, p.screen);
        Tap(p.close);
    }
    ASSERT_NE(platform::DialogPanel::instance, nullptr);
    platform::DialogPanel::instance->Present(
        "Facebook", "You don't have installed facebook,Install facebook and share!", "Ok", {});
    ExpectClean("dialog", "DialogCanvas");
    Tap("DialogButton");
    ExpectClean("main menu again", "MainMenuPanel");
}

TEST_P(WindowSizesTest, TheRunAndItsScreensStayWholeAndApart) {
    LaunchAtSize();
    StartSurvival();
    runtime_->RunFrames(60);
    ASSERT_TRUE(Active("HintWords"));
    ExpectClean("countdown with the first-run hint", "GamePlayCanvas", Joystick());
    runtime_->RunFrames(kFirstCountdownFrames);
    ExpectClean("in-run display", "GamePlayCanvas", Joystick());
    Tap("PauseButton");
    ExpectClean("pause", "PausePanel");
    Tap("ResumeButton");
    runtime_->RunFrames(10);
    FlyIntoTheOffer();
    ASSERT_TRUE(Active("ContinueOffer")) << "two minutes without a crash";
    ExpectClean("continue offer", "ContinueOffer");
    Tap("DeclineButton");
    runtime_->RunFrames(60);
    ExpectClean("game over", "GameOverPanel");
}

TEST_P(WindowSizesTest, TheDailyRunAndItsGameOverStayWholeAndApart) {
    LaunchAtSize();
    Tap("PlayButton");
    Tap("DailyButton");
    runtime_->RunFrames(kFirstCountdownFrames + 10);
    FlyIntoGameOver();
    ASSERT_TRUE(Active("GameOverPanel")) << "two minutes without a crash";
    ExpectClean("daily game over", "GameOverPanel");
}

// The phone's back on the main menu asks before the game goes.
TEST_P(WindowSizesTest, ThePhonesLeaveDialogStaysWholeAndApart) {
    LaunchAtSize(true);
    runtime_->RunFrames(2);
    runtime_->Scripted()->Key(platform::Key::Back, true);
    runtime_->RunFrames(1);
    runtime_->Scripted()->Key(platform::Key::Back, false);
    ExpectClean("leave dialog", "LeaveConfirm");
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowSizesTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return n;
                         });

} // namespace
