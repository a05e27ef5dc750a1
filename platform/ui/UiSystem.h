#pragma once
// The user interface's part in every frame. Add it to the world after the renderer's system:
//
//   BeginFrame  forgets last frame's immediate-mode labels and routes the pointer (set with
//               SetPointer before the frame) to the buttons drawn last frame: a press is a
//               release over the same button that the pointer went down on, and the topmost
//               element under the pointer takes it (later canvases over earlier ones, children
//               over parents, later siblings over earlier ones). Then the keys' requests (set
//               with SetNavigation) go to the screen on top (see UiScreen.h): the back action
//               presses its back control; moves, Tab and submit move and press its focus,
//               and left and right step a focused slider. A slider follows the pointer
//               from the press on it until the release.
//   EndFrame    after rendering and OnGUI: lays out every drawn canvas (see UiRect.h), builds
//               the draw list (canvases in sorting order, each parent before its children,
//               siblings in order, then the immediate-mode labels) and hands it to the backend,
//               which draws over the 3D frame. The window is presented after this.
//
// Once warm (the usual glyphs known, the lists grown), a frame allocates nothing.

#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/Gui.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiPointer.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiScreen.h"

#include <string>
#include <vector>

namespace platform {

class Canvas;
class Text;
class UiImage;
class RawImage;

class UiSystem final : public EngineSystem {
public:
    // Opens the fonts from `fontFolder`; when they cannot be read an error line says so and
    // labels draw nothing, everything else works.
    UiSystem(World& world, UiBackend& backend, const std::string& fontFolder = FontFolder());
    // With fonts opened ahead (start-up opens them on a second thread while the window opens);
    // `openError` is what their Open said, empty when they opened, and is logged here as the
    // constructor above logs it.
    UiSystem(World& world, UiBackend& backend, FontAtlas fonts, const std::string& openError);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The system of the running game (the most recently made one still alive), or null.
    static UiSystem* Current();

    // The pointer for the coming frame; its pressed/released flags are used once.
    void SetPointer(const UiPointer& pointer);
    // The keys' menu requests for the coming frame; used once.
    void SetNavigation(const UiNavigation& navigation);

    // The screen drawn on top in the last frame, or null when no screen was drawn.
    UiScreen* TopScreen() const { return topScreen_.Get(); }
    // The screen on top takes the arrow keys and the d-pad for its focus, so they steer
    // nothing.
    bool TakesDirectionKeys() const;
    // The focused control of the screen on top (a button or slider object), or null.
    GameObject* Focus() const { return focus_.Get(); }
    // The focus outline is drawn: a focus exists, its screen is navigable and the pointer
    // was not the last thing used.
    bool FocusDrawn() const;
    // Presses a control the way a click does: every enabled, interactable Button of the
    // object, in order, until a press switches the object off. A hidden control is not
    // pressed: a dialog that hides its cancel control (a mandatory update) cannot be backed
    // out of.
    void Press(GameObject& control);

    void BeginFrame() override;
    void EndFrame() override;

    // Lays out and fills the draw list without drawing (EndFrame does this, then draws).
    void Build();

    // True when the pointer is over an element that takes presses (a button, or a graphic
    // with raycastTarget) of a drawn canvas, as of this frame's BeginFrame: the game ignores
    // such a touch for steering. False with no UI system.
    static bool PointerOverUi();
    bool IsPointerOverUi() const { return pointerOverUi_; }

    // The look a button has this frame.
    Button::State StateOf(const Button& button) const;

    // Immediate-mode labels for this frame (Gui::Label lands here).
    void AddLabel(const GuiRect& rect, std::string_view text, const GuiStyle& style);
    std::size_t LabelCount() const { return labels_.size(); }

    const UiDrawList& DrawList() const { return drawList_; }
    FontAtlas& Fonts() { return fonts_; }
    const CanvasMetrics& Metrics() const { return metrics_; }

private:
    // How an element's local reference units map to pixels: pixel = offset + scale * p.
    struct Mapping {
        glm::vec2 offset{0.0f};
        glm::vec2 scale{1.0f};
        glm::vec2 Map(const glm::vec2& p) const { return offset + scale * p; }
    };
    // What a parent hands down to its children.
    struct Context {
        UiBox parent;             // the parent's rect, in its own reference units
        Mapping map;              // the parent's mapping
        UiBox clip;               // pixels
        Button* button = nullptr; // the nearest button at or above
        UiScreen* screen = nullptr; // the nearest screen at or above
        Slider* slider = nullptr;   // the nearest slider at or above
        Button::State state = Button::State::Normal;
        float alpha = 1.0f;
    };
    // An element that takes presses, as drawn last.
    struct HitTarget {
        UiBox rect; // pixels, clipped
        Ref<GameObject> object;
        Ref<Button> button;
        Ref<Slider> slider;
    };
    // A control the focus can rest on, as drawn last, in drawing order.
    struct Focusable {
        Ref<GameObject> object;
        UiBox rect; // pixels, clipped
        Ref<UiScreen> screen;
        std::size_t hit = 0; // its own entry in hits_
    };
    struct Label {
        GuiRect rect;
        GuiStyle style;
        std::size_t textBegin = 0;
        std::size_t textLength = 0;
    };
    // The components of one object that the walk cares about.
    struct Parts {
        UiRect* rect = nullptr;
        Canvas* canvas = nullptr;
        Button* button = nullptr;
        UiScreen* screen = nullptr;
        Slider* slider = nullptr;
        bool mask = false;
        bool raycast = false;
    };

    void Prepare(const std::string& openError);
    void CollectCanvases();
    void DrawCanvas(Canvas& canvas);
    void Walk(GameObject& object, const Context& parent);
    void EmitGraphics(GameObject& object, const UiBox& local, const Mapping& map,
                      const Context& ctx, const Button* ownButton);
    void EmitImage(UiImage& image, const UiBox& pixels, const Mapping& map, const Context& ctx,
                   bool isButtonImage);
    void EmitRawImage(const RawImage& image, const UiBox& pixels, const Context& ctx);
    void EmitText(Text& text, const UiBox& local, const Mapping& map, const Context& ctx);
    void EmitGlyphs(const std::vector<PlacedGlyph>& glyphs, glm::vec2 origin, glm::vec2 scale,
                    const glm::vec4& color, float softness, const UiBox& clip);
    void EmitLabels();
    void ProcessPointer();
    void ProcessNavigation();
    // After a build: a new screen on top takes its remembered or first focus.
    void FollowTopScreen();
    bool IsFocusable(const GameObject* object, const UiScreen* screen) const;
    GameObject* FirstFocus(UiScreen& screen) const;
    GameObject* StepInOrder(UiScreen& screen, int step) const;
    GameObject* NearestToward(UiScreen& screen, glm::vec2 direction) const;
    void EmitFocusOutline();
    void DropCoveredFocusables();
    UiBox WithKnob(const Focusable& f) const;
    void Click(GameObject& object);
    const HitTarget* TopmostAt(const glm::vec2& point) const;
    static Parts PartsOf(GameObject& object);
    Context RootContext() const;
    void EnterButton(Context& ctx, Button* button) const;
    void EnterScreen(Context& ctx, UiScreen* screen);

    World& world_;
    UiBackend& backend_;
    FontAtlas fonts_;
    CanvasMetrics metrics_;
    UiDrawList drawList_;
    std::vector<Canvas*> canvases_;
    std::vector<HitTarget> hits_;
    std::vector<Focusable> focusables_;
    std::vector<Label> labels_;
    std::string labelText_;
    std::vector<PlacedGlyph> scratchGlyphs_;
    UiPointer pointer_;
    Ref<GameObject> hover_;
    Ref<GameObject> pressed_;
    Ref<Slider> dragged_; // the slider the pointer went down on, while it is held
    bool pointerOverUi_ = false;
    UiNavigation navigation_;
    Ref<UiScreen> topScreen_;   // as of the last build
    Ref<UiScreen> shownScreen_; // the screen the focus belongs to
    Ref<GameObject> focus_;
    // Until the pointer is used the focus shows, so a keyboard player sees it from the start.
    bool focusShown_ = true;
    UiSystem* previous_;
};

} // namespace platform
