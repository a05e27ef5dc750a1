/*
 * Lays out a world's canvases into a quad list for the backend, and routes pointer, keyboard and
 * gamepad input to buttons and sliders. Input in BeginFrame is tested against the hit and focus
 * lists that the previous EndFrame built, so a press lands on what was last drawn. EndFrame then
 * walks the canvases, handing a context of parent rect, mapping, clip and opacity down the tree,
 * and refills those lists. Set the pointer and navigation before BeginFrame, and add labels
 * between BeginFrame and EndFrame.
 */
#include "platform/ui/UiSystem.h"

#include "platform/log/Log.h"
#include "platform/screen/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// The system constructed last. Its constructor keeps the one before it in previous_ and its
// destructor puts that one back, so nested systems have to be destroyed in the reverse order of
// their creation.
UiSystem* gCurrent = nullptr;

constexpr std::size_t kInitialQuads = 1024;
constexpr std::size_t kInitialHits = 128;
constexpr std::size_t kInitialLabelText = 1024;
// The blur radius of a soft text shadow, in reference units; never more than the atlas's
// empty border around each glyph, which is all the blur can spread into.
constexpr float kShadowSoftness = 2.5f;
constexpr float kMaxSoftness = static_cast<float>(FontAtlas::kPadding) - 0.5f;
// The focus outline, in reference units: how far outside the control it runs, how thick it
// is and how round its corners are. White, brighter than any control's own outline.
constexpr float kFocusGap = 6.0f;
constexpr float kFocusWidth = 4.0f;
constexpr float kFocusCorner = 22.0f;
constexpr glm::vec4 kFocusColour{1.0f, 1.0f, 1.0f, 1.0f};
// A spatial step prefers controls straight ahead: sideways distance counts this many times.
constexpr float kSidewaysWeight = 2.0f;

// Sorts the corners, since a negative scale maps a rect's min past its max.
UiBox Normalised(glm::vec2 a, glm::vec2 b) {
    return {glm::min(a, b), glm::max(a, b)};
}

glm::vec4 AsVec4(const UiBox& b) {
    return {b.min.x, b.min.y, b.max.x, b.max.y};
}

// A rect of zero width or height counts as empty, and so does the inverted one Intersect returns
// for rects that lie apart.
bool IsEmpty(const UiBox& b) {
    return b.max.x <= b.min.x || b.max.y <= b.min.y;
}

// The part of `rect` that shows a picture of `size` whole, centred, keeping its proportions.
UiBox FitInside(const UiBox& rect, glm::ivec2 size) {
    // A size of zero would divide by zero below, so the whole rect is used instead.
    if (size.x <= 0 || size.y <= 0) {
        return rect;
    }
    const glm::vec2 box = rect.Size();
    // The tighter axis decides: a 400 x 100 picture in a 200 x 100 rect gets k = min(0.5, 1) = 0.5
    // and is drawn 200 x 50, with 25 pixels left free above and below.
    const float k =
        std::min(box.x / static_cast<float>(size.x), box.y / static_cast<float>(size.y));
    const glm::vec2 fitted = glm::vec2(size) * k;
    const glm::vec2 min = rect.Center() - fitted * 0.5f;
    return {min, min + fitted};
}

} // namespace

UiSystem::UiSystem(World& world, UiBackend& backend, const std::string& fontFolder)
    : world_(world), backend_(backend), previous_(gCurrent) {
    std::string error;
    fonts_.Open(fontFolder, error);
    Prepare(error);
}

UiSystem::UiSystem(World& world, UiBackend& backend, FontAtlas fonts,
                   const std::string& openError)
    : world_(world), backend_(backend), fonts_(std::move(fonts)), previous_(gCurrent) {
    Prepare(openError);
}

// The common tail of both constructors. Fonts that did not open are logged and not fatal: shapes
// and input go on, and the text paths return early. The reservations spare the vectors from
// growing in the first frames but set no limit. metrics_ gets a value here so that it is usable
// before the first Build, which computes it again with the safe area.
void UiSystem::Prepare(const std::string& openError) {
    gCurrent = this;
    if (!fonts_.IsOpen()) {
        Log::Error(openError + "; labels will not show");
    }
    drawList_.quads.reserve(kInitialQuads);
    hits_.reserve(kInitialHits);
    focusables_.reserve(kInitialHits);
    labelText_.reserve(kInitialLabelText);
    labels_.reserve(32);
    canvases_.reserve(16);
    scratchGlyphs_.reserve(256);
    metrics_ = CanvasMetrics::For({Screen::Width(), Screen::Height()});
}

UiSystem::~UiSystem() {
    if (gCurrent == this) {
        gCurrent = previous_;
    }
}

UiSystem* UiSystem::Current() {
    return gCurrent;
}

// Gives the answer found by the last BeginFrame, and false while no system exists.
bool UiSystem::PointerOverUi() {
    return gCurrent != nullptr && gCurrent->pointerOverUi_;
}

void UiSystem::SetPointer(const UiPointer& pointer) {
    pointer_ = pointer;
}

void UiSystem::SetNavigation(const UiNavigation& navigation) {
    navigation_ = navigation;
}

// Labels are cleared here and not in EndFrame, so those added during the frame last until they are
// drawn. The pointer goes before the keys because ProcessNavigation reads hover_ to bring the
// focus back under the pointer.
void UiSystem::BeginFrame() {
    labels_.clear();
    labelText_.clear();
    ProcessPointer();
    ProcessNavigation();
}

void UiSystem::EndFrame() {
    Build();
    backend_.Draw(drawList_, fonts_);
}

// A button held while the pointer slides off looks normal, and looks pressed again when the
// pointer returns. While the pointer is down no button shows the hover look, so dragging across a
// panel lights nothing up.
Button::State UiSystem::StateOf(const Button& button) const {
    if (!button.interactable) {
        return Button::State::Disabled;
    }
    const GameObject* object = &button.gameObject();
    const bool over = hover_ == object;
    if (pressed_ == object) {
        return over ? Button::State::Pressed : Button::State::Normal;
    }
    return over && !pointer_.down ? Button::State::Hover : Button::State::Normal;
}

void UiSystem::AddLabel(const GuiRect& rect, std::string_view text, const GuiStyle& style) {
    // The label keeps an offset into labelText_, not a pointer, because a later append may move
    // the characters. The offset is the length before this text is added, so the two statements
    // cannot change places.
    labels_.push_back({rect, style, labelText_.size(), text.size()});
    labelText_.append(text);
}

// ---- pointer --------------------------------------------------------------------------------

const UiSystem::HitTarget* UiSystem::TopmostAt(const glm::vec2& point) const {
    // Hits are stored in drawing order, so the backward scan meets the one drawn last first.
    // Entries whose object has gone since the last Build are passed over.
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
        if (it->object && it->rect.Contains(point)) {
            return &*it;
        }
    }
    return nullptr;
}

void UiSystem::ProcessPointer() {
    const HitTarget* hit = TopmostAt(pointer_.pos);
    // A raycast target without a button counts as well: a plain panel sets this and shields what
    // lies beneath it, while hover_ stays null.
    pointerOverUi_ = hit != nullptr;
    GameObject* over = nullptr;
    if (hit != nullptr) {
        const Button* b = hit->button.Get();
        // The hit list dates from the last Build, so the button may have been disabled since then
        // and is checked again.
        if (b != nullptr && b->interactable && b->IsActiveAndEnabled()) {
            over = &b->gameObject();
        }
    }
    hover_ = over;
    if (pointer_.pressedThisFrame) {
        // A press beside every button stores null, so sliding onto a button and releasing there
        // clicks nothing.
        pressed_ = over;
        Slider* slider = hit != nullptr ? hit->slider.Get() : nullptr;
        dragged_ = slider != nullptr && slider->interactable && slider->IsActiveAndEnabled()
                       ? slider
                       : nullptr;
    }
    if (Slider* slider = dragged_.Get()) {
        // The release frame counts too, although down is already false by then, so the slider ends
        // at the pointer's final position and a press and release within one frame still reach it.
        if (pointer_.down || pointer_.releasedThisFrame) {
            slider->ChangeToPointer(pointer_.pos.x);
        }
        if (!pointer_.down) {
            dragged_ = nullptr;
        }
    }
    if (pointer_.releasedThisFrame) {
        GameObject* pressed = pressed_.Get();
        // Cleared before the click, so code run by the press already finds the button released.
        // The click needs press and release on the same object.
        pressed_.Reset();
        if (pressed != nullptr && pressed == over) {
            Click(*pressed);
        }
    } else if (!pointer_.down) {
        // If the pointer is up and no release was reported, the old press is dropped here, so that
        // it cannot become a click on some later release.
        pressed_.Reset();
    }
    // The two edge flags are used up, so a further BeginFrame without a new SetPointer does not
    // handle the same press twice. The position and the held state stay.
    pointer_.pressedThisFrame = false;
    pointer_.releasedThisFrame = false;
}

void UiSystem::Click(GameObject& object) {
    Press(object);
}

// Every enabled, interactable Button of the object is pressed, in order; a press may switch
// or destroy the object, which ends the round.
void UiSystem::Press(GameObject& object) {
    const Ref<GameObject> guard(&object);
    // The guard is tested before the object is touched, and the index and size are read afresh on
    // each pass, because a press can change the component list and would break an iterator. The
    // active test is inside the loop so that a first button that switches the object off keeps a
    // second from firing.
    for (std::size_t i = 0; guard && i < object.Components().size(); ++i) {
        Component* c = object.Components()[i].get();
        auto* b = dynamic_cast<Button*>(c);
        if (b != nullptr && !b->IsDestroyed() && b->Enabled() && b->interactable &&
            object.ActiveInHierarchy()) {
            b->Press();
        }
    }
}

// ---- keys and gamepad --------------------------------------------------------------------------

bool UiSystem::TakesDirectionKeys() const {
    const UiScreen* screen = topScreen_.Get();
    return screen != nullptr && screen->navigable;
}

// The focus may be set while this is false, for instance after the mouse was used. The last test
// hides the outline when the focused control has been hidden, disabled or covered since it took
// the focus.
bool UiSystem::FocusDrawn() const {
    const UiScreen* screen = shownScreen_.Get();
    return focusShown_ && DesktopControlsShown() && screen != nullptr && screen->navigable && screen == topScreen_.Get() &&
           IsFocusable(focus_.Get(), screen);
}

// Searches the list from the last Build, so a control qualifies if it was drawn there,
// interactable and uncovered, on this very screen.
bool UiSystem::IsFocusable(const GameObject* object, const UiScreen* screen) const {
    if (object == nullptr) {
        return false;
    }
    for (const Focusable& f : focusables_) {
        if (f.object == object && f.screen == screen) {
            return true;
        }
    }
    return false;
}

// If the control named by the scene is not focusable now, the first one in drawing order is taken.
// Null means the screen has nothing to focus, and callers have to allow for it.
GameObject* UiSystem::FirstFocus(UiScreen& screen) const {
    if (IsFocusable(screen.first.Get(), &screen)) {
        return screen.first.Get();
    }
    for (const Focusable& f : focusables_) {
        if (f.screen == &screen && f.object) {
            return f.object.Get();
        }
    }
    return nullptr;
}

// Tab order is drawing order, which is the order a panel lists its controls in.
GameObject* UiSystem::StepInOrder(UiScreen& screen, int step) const {
    const int count = static_cast<int>(focusables_.size());
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (focusables_[static_cast<std::size_t>(i)].object == focus_.Get()) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        // An empty list leaves here too, so the modulo below never has a zero divisor.
        return FirstFocus(screen);
    }
    for (int k = 1; k <= count; ++k) {
        // Adding count keeps the index in range for a backward step: with five entries, at 0 and
        // step -1, (-1 % 5 + 5) % 5 is 4, the last one. When k reaches count the search is back at
        // its start, so a lone control keeps the focus.
        const Focusable& f = focusables_[static_cast<std::size_t>(((at + step * k) % count + count) % count)];
        if (f.screen == &screen && f.object) {
            return f.object.Get();
        }
    }
    return focus_.Get();
}

// The nearest control whose centre lies ahead in the direction, sideways distance weighted;
// none ahead leaves the focus where it is.
GameObject* UiSystem::NearestToward(UiScreen& screen, glm::vec2 direction) const {
    const Focusable* from = nullptr;
    for (const Focusable& f : focusables_) {
        if (f.object == focus_.Get()) {
            from = &f;
        }
    }
    if (from == nullptr) {
        return FirstFocus(screen);
    }
    // The direction must not be zero, as a zero vector has no unit vector. ProcessNavigation gets
    // here with a non-zero move.
    const glm::vec2 d = glm::normalize(direction);
    const glm::vec2 origin = from->rect.Center();
    GameObject* best = nullptr;
    float bestScore = 0.0f;
    for (const Focusable& f : focusables_) {
        if (f.screen != &screen || !f.object || &f == from) {
            continue;
        }
        const glm::vec2 offset = f.rect.Center() - origin;
        const float ahead = glm::dot(offset, d);
        // A centre has to lie more than one pixel ahead, so a control level with the focus is not
        // taken for a step up or down.
        if (ahead <= 1.0f) {
            continue;
        }
        // The cross product with the unit direction is the distance off the straight line. Going
        // right, a control at offset (100, 40) scores 100 + 2 * 40 = 180 and loses to one at (150,
        // 0), which scores 150. On equal scores the one drawn first wins.
        const float sideways = std::abs(offset.x * d.y - offset.y * d.x);
        const float score = ahead + kSidewaysWeight * sideways;
        if (best == nullptr || score < bestScore) {
            best = f.object.Get();
            bestScore = score;
        }
    }
    return best != nullptr ? best : focus_.Get();
}

void UiSystem::ProcessNavigation() {
    const UiNavigation nav = navigation_;
    // Cleared before anything acts on the copy, so a request is served once even if no new one is
    // set for the next frame.
    navigation_ = {};
    if (nav.pointerUsed) {
        focusShown_ = false;
    }
    UiScreen* screen = shownScreen_.Get();
    if (screen == nullptr || screen != topScreen_.Get()) {
        return;
    }
    // Back comes before the navigable test, so it also works on screens whose controls take no
    // focus. It ends the round, and a submit or move made in the same frame is dropped.
    if (nav.back) {
        if (GameObject* dialog = screen->phoneBack.Get();
            dialog != nullptr && !DesktopControlsShown()) {
            dialog->SetActive(true);
        } else if (GameObject* control = screen->back.Get()) {
            Press(*control);
        }
        return;
    }
    const bool moves = nav.next || nav.previous || nav.move != glm::ivec2(0);
    if (!screen->navigable || (!moves && !nav.submit)) {
        return;
    }
    // The focused control may have vanished or been disabled since it took the focus, so the focus
    // is settled before a key acts on it.
    if (!IsFocusable(focus_.Get(), screen)) {
        focus_ = FirstFocus(*screen);
    }
    // After the mouse, the first key only brings the focus back into view, so a key pressed
    // to find it never presses something the player did not see. A control the pointer rests
    // on is lit as the focus is, so the focus comes back there, and Return presses it.
    if (!focusShown_) {
        focusShown_ = true;
        const bool hovered = IsFocusable(hover_.Get(), screen);
        if (hovered) {
            focus_ = hover_;
        }
        if (!(hovered && nav.submit)) {
            return;
        }
    }
    // A sideways step goes to the focused slider while CanStep accepts it. Once it refuses, the
    // same key moves the focus on toward a neighbour, so a slider does not trap the focus; up and
    // down leave it at once.
    Slider* slider = focus_ ? focus_->GetComponent<Slider>() : nullptr;
    if (nav.submit) {
        if (GameObject* control = focus_.Get()) {
            Press(*control);
        }
    } else if (slider != nullptr && slider->interactable && nav.move.x != 0 &&
               slider->CanStep(nav.move.x)) {
        slider->Step(nav.move.x);
    } else if (nav.next || nav.previous) {
        focus_ = StepInOrder(*screen, nav.next ? 1 : -1);
    } else {
        focus_ = NearestToward(*screen, glm::vec2(nav.move));
    }
}

void UiSystem::FollowTopScreen() {
    UiScreen* top = topScreen_.Get();
    UiScreen* shown = shownScreen_.Get();
    if (top == shown) {
        return;
    }
    if (shown != nullptr) {
        shown->remembered = focus_;
    }
    shownScreen_ = top;
    focus_ = nullptr;
    if (top != nullptr) {
        // The remembered control is looked up again because it may have been hidden or disabled
        // while another screen lay on top. The lookup needs the finished focus list, so this runs
        // after DropCoveredFocusables.
        focus_ = IsFocusable(top->remembered.Get(), top) ? top->remembered.Get() : FirstFocus(*top);
    }
}

// A slider's knob pokes out past the ends of its rect by half its width, wherever the value
// stands; the outline goes round the knob at either end.
UiBox UiSystem::WithKnob(const Focusable& f) const {
    const Slider* slider = f.object ? f.object->GetComponent<Slider>() : nullptr;
    const GameObject* knob = slider != nullptr ? slider->handle.Get() : nullptr;
    const UiRect* rect =
        knob != nullptr && knob->ActiveInHierarchy() ? knob->GetComponent<UiRect>() : nullptr;
    if (rect == nullptr) {
        return f.rect;
    }
    const UiBox k = rect->ScreenRect();
    const float half = k.Size().x * 0.5f;
    // Both ends widen by the same amount, so the outline keeps still while the knob moves: a rect
    // from x 100 to 300 with a 40-pixel knob gives 80 to 320. Vertically it grows just far enough
    // to take in a knob taller than the control.
    return {{f.rect.min.x - half, std::min(f.rect.min.y, k.min.y)},
            {f.rect.max.x + half, std::max(f.rect.max.y, k.max.y)}};
}

void UiSystem::EmitFocusOutline() {
    if (!FocusDrawn()) {
        return;
    }
    for (const Focusable& f : focusables_) {
        if (f.object != focus_.Get()) {
            continue;
        }
        const float unit = metrics_.scale;
        UiQuad q;
        q.kind = UiQuadKind::Shape;
        q.shape = ImageShape::Rounded;
        const glm::vec2 gap(kFocusGap * unit);
        const UiBox around = WithKnob(f);
        q.rect = AsVec4({around.min - gap, around.max + gap});
        // The clip is the whole screen and not the control's own, so a mask around the control
        // does not cut the outline off.
        q.clip = {0.0f, 0.0f, static_cast<float>(metrics_.screen.x),
                  static_cast<float>(metrics_.screen.y)};
        // The transparent fill leaves just the outline, and the control shows through.
        q.color = glm::vec4(0.0f);
        q.outlineColor = kFocusColour;
        q.cornerRadius = kFocusCorner * unit;
        q.outlineWidth = kFocusWidth * unit;
        drawList_.quads.push_back(q);
        return;
    }
}

// A control wholly under another button drawn over it (a lock badge over a locked ship) can
// never be pressed by the pointer, so it is no focus stop either: the keys reach the control
// that a tap there reaches.
void UiSystem::DropCoveredFocusables() {
    auto covered = [this](const Focusable& f) {
        // Later hits were drawn over this one, so the search starts right after the control's own
        // entry. f.hit is an index, which means hits_ must not be reordered or trimmed between
        // Walk and this point.
        for (std::size_t i = f.hit + 1; i < hits_.size(); ++i) {
            const HitTarget& h = hits_[i];
            const Button* over = h.button.Get();
            // A raycast child inside the control carries the control's own button and is no cover.
            // A disabled button is none either, and one that hides just part of the rect leaves
            // the control focusable.
            if (over != nullptr && &over->gameObject() != f.object.Get() && over->interactable &&
                glm::all(glm::lessThanEqual(h.rect.min, f.rect.min)) &&
                glm::all(glm::greaterThanEqual(h.rect.max, f.rect.max))) {
                return true;
            }
        }
        return false;
    };
    focusables_.erase(std::remove_if(focusables_.begin(), focusables_.end(), covered),
                      focusables_.end());
}

// ---- layout and draw list --------------------------------------------------------------------

void UiSystem::Build() {
    metrics_ = CanvasMetrics::For({Screen::Width(), Screen::Height()}, Screen::SafeArea());
    drawList_.Clear();
    drawList_.screen = metrics_.screen;
    hits_.clear();
    focusables_.clear();
    // A frame that draws no screen leaves this null, and the navigation keys then do nothing.
    topScreen_ = nullptr;
    CollectCanvases();
    for (Canvas* canvas : canvases_) {
        DrawCanvas(*canvas);
    }
    // The order matters: covered controls leave the list before a focus is chosen from it, and the
    // outline needs the focus that results. Labels are added last and so lie over everything else.
    DropCoveredFocusables();
    FollowTopScreen();
    EmitFocusOutline();
    EmitLabels();
}

// The drawn top-level canvases of this world, in sorting order (stable: equal orders keep
// their creation order).
void UiSystem::CollectCanvases() {
    canvases_.clear();
    for (Canvas* c : Canvas::All()) {
        if (c->IsDestroyed() || c->gameObject().GetWorld() != &world_ || !c->IsActiveAndEnabled() ||
            !c->IsRootCanvas()) {
            continue;
        }
        // An insertion from the back. The strict comparison stops behind a canvas of equal order,
        // so orders 0, 5, 0 come out as first, third, second.
        auto at = canvases_.end();
        while (at != canvases_.begin() && (*(at - 1))->sortingOrder > c->sortingOrder) {
            --at;
        }
        canvases_.insert(at, c);
    }
    // Looks from the top down for the first canvas that covers what is below and drops those under
    // it. They are then neither drawn nor hit, and a screen on them cannot become the top one.
    for (std::size_t i = canvases_.size(); i-- > 0;) {
        if (canvases_[i]->coversBelow) {
            canvases_.erase(canvases_.begin(), canvases_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

UiSystem::Context UiSystem::RootContext() const {
    Context ctx;
    ctx.parent = {{0.0f, 0.0f}, metrics_.referenceSize};
    ctx.map.scale = glm::vec2(metrics_.scale);
    ctx.map.offset = metrics_.origin;
    // Layout starts in the safe rectangle, but the clip is the full screen in pixels, so an
    // element may still be drawn out into the margins.
    ctx.clip = {{0.0f, 0.0f}, glm::vec2(metrics_.screen)};
    return ctx;
}

// A top-level canvas covers the screen whatever its own rect and transform say.
void UiSystem::DrawCanvas(Canvas& canvas) {
    GameObject& root = canvas.gameObject();
    const Context ctx = RootContext();
    const Parts parts = PartsOf(root);
    if (parts.rect != nullptr) {
        parts.rect->localRect_ = ctx.parent;
        parts.rect->screenRect_ = ctx.clip;
    }
    Context inner = ctx;
    EnterButton(inner, parts.button);
    EnterScreen(inner, parts.screen);
    EmitGraphics(root, ctx.parent, ctx.map, inner, parts.button);
    if (parts.raycast || parts.button != nullptr) {
        // The hit rect is the full screen, so a root that takes presses also catches them outside
        // the safe rectangle.
        hits_.push_back({ctx.clip, Ref<GameObject>(&root), Ref<Button>(inner.button), {}});
    }
    for (Transform* child : root.transform().Children()) {
        Walk(child->gameObject(), inner);
    }
}

// Everything under a button takes its look; a disabled one fades its whole subtree.
void UiSystem::EnterButton(Context& ctx, Button* button) const {
    if (button == nullptr) {
        return;
    }
    // An inner button replaces the outer one for its subtree, while fades multiply: a disabled
    // button with disabledAlpha 0.5 inside another such button is drawn at 0.25.
    ctx.button = button;
    ctx.state = StateOf(*button);
    if (ctx.state == Button::State::Disabled) {
        ctx.alpha *= button->disabledAlpha;
    }
}

// A screen drawn later lies over the ones before it; the last one drawn is on top.
void UiSystem::EnterScreen(Context& ctx, UiScreen* screen) {
    if (screen == nullptr) {
        return;
    }
    ctx.screen = screen;
    topScreen_ = screen;
}

// Gathers in one pass what Walk and DrawCanvas need from an object. The first rect counts, enabled
// or not, and for buttons, sliders and screens the first enabled one; one enabled raycast graphic
// or mask is enough to set its flag.
UiSystem::Parts UiSystem::PartsOf(GameObject& object) {
    Parts parts;
    for (const auto& c : object.Components()) {
        Component* component = c.get();
        if (component->IsDestroyed()) {
            continue;
        }
        if (auto* r = dynamic_cast<UiRect*>(component)) {
            parts.rect = parts.rect != nullptr ? parts.rect : r;
        } else if (auto* g = dynamic_cast<Graphic*>(component)) {
            parts.raycast = parts.raycast || (g->Enabled() && g->raycastTarget);
        } else if (auto* b = dynamic_cast<Button*>(component)) {
            parts.button = parts.button != nullptr || !b->Enabled() ? parts.button : b;
        } else if (auto* cv = dynamic_cast<Canvas*>(component)) {
            // Kept even when disabled, because Walk has to see a disabled canvas to skip its
            // subtree.
            parts.canvas = cv;
        } else if (auto* sl = dynamic_cast<Slider*>(component)) {
            parts.slider = parts.slider != nullptr || !sl->Enabled() ? parts.slider : sl;
        } else if (auto* sc = dynamic_cast<UiScreen*>(component)) {
            parts.screen = parts.screen != nullptr || !sc->Enabled() ? parts.screen : sc;
        } else if (dynamic_cast<RectMask*>(component) != nullptr) {
            parts.mask = parts.mask || component->Enabled();
        }
    }
    return parts;
}

void UiSystem::Walk(GameObject& object, const Context& ctx) {
    // The object's own switch is enough here, as an inactive ancestor has already stopped the walk
    // higher up.
    if (!object.ActiveSelf() || object.IsDestroyed()) {
        return;
    }
    const Parts parts = PartsOf(object);
    if (parts.canvas != nullptr && !parts.canvas->Enabled()) {
        return;
    }
    const Transform& tr = object.transform();
    const glm::vec2 position(tr.LocalPosition());
    const glm::vec2 scale(tr.LocalScale());
    UiPlacement place;
    if (parts.rect != nullptr) {
        const UiRect& r = *parts.rect;
        place = PlaceRect(ctx.parent, glm::vec2(r.anchorMin), glm::vec2(r.anchorMax),
                          glm::vec2(r.pivot), glm::vec2(r.sizeDelta),
                          glm::vec2(r.anchoredPosition) + position);
    } else {
        place =
            PlaceRect(ctx.parent, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, position);
    }
    // Scale about the pivot point: map(p) = parent(Q + s (p - Q)).
    Mapping map;
    map.scale = ctx.map.scale * scale;
    // The offset keeps the pivot point still: under an identity parent map, with Q at 100 and
    // scale 0.5, it is 50, so 100 stays at 100 and 140 goes to 120.
    map.offset = ctx.map.Map(place.pivotPoint - scale * place.pivotPoint);
    const UiBox pixels = Normalised(map.Map(place.rect.min), map.Map(place.rect.max));
    if (parts.rect != nullptr) {
        parts.rect->localRect_ = place.rect;
        // Stored without the clip, unlike the hit rect below. WithKnob reads it later in the same
        // Build.
        parts.rect->screenRect_ = pixels;
    }

    Context inner = ctx;
    inner.parent = place.rect;
    inner.map = map;
    if (parts.mask) {
        // Set before the graphics and the hit rect, so a mask cuts its own element as well as its
        // children. Nested masks narrow the clip further.
        inner.clip = Intersect(ctx.clip, pixels);
    }
    EnterButton(inner, parts.button);
    EnterScreen(inner, parts.screen);
    if (parts.slider != nullptr) {
        inner.slider = parts.slider; // its track, fill and handle take its presses
    }
    EmitGraphics(object, place.rect, map, inner, parts.button);
    if (parts.raycast || parts.button != nullptr) {
        const UiBox hit = Intersect(pixels, inner.clip);
        // An element clipped away entirely takes neither presses nor focus, but its children are
        // walked all the same, as they may lie elsewhere.
        if (!IsEmpty(hit)) {
            hits_.push_back({hit, Ref<GameObject>(&object), Ref<Button>(inner.button),
                             Ref<Slider>(inner.slider)});
            // A disabled button has its hit entry by now, so it blocks what lies beneath it, but
            // it is no focus stop. A slider gets this far if its own object has a raycast graphic
            // or a button.
            const bool slides = parts.slider != nullptr && parts.slider->interactable;
            if ((parts.button != nullptr && parts.button->interactable) || slides) {
                focusables_.push_back(
                    {Ref<GameObject>(&object), hit, Ref<UiScreen>(inner.screen), hits_.size() - 1});
            }
        }
    }
    for (Transform* child : tr.Children()) {
        Walk(child->gameObject(), inner);
    }
}

void UiSystem::EmitGraphics(GameObject& object, const UiBox& local, const Mapping& map,
                            const Context& ctx, const Button* ownButton) {
    const UiBox pixels = Normalised(map.Map(local.min), map.Map(local.max));
    bool firstImage = true;
    for (const auto& c : object.Components()) {
        Component* component = c.get();
        if (component->IsDestroyed() || !component->Enabled()) {
            continue;
        }
        if (auto* image = dynamic_cast<UiImage*>(component)) {
            // The first enabled image on the button's own object takes the hover and pressed
            // colours; further images there keep their own.
            EmitImage(*image, pixels, map, ctx, ownButton != nullptr && firstImage);
            firstImage = false;
        } else if (auto* raw = dynamic_cast<RawImage*>(component)) {
            EmitRawImage(*raw, pixels, ctx);
        } else if (auto* text = dynamic_cast<Text*>(component)) {
            EmitText(*text, local, map, ctx);
        }
    }
}

void UiSystem::EmitImage(UiImage& image, const UiBox& pixels, const Mapping& map,
                         const Context& ctx, bool isButtonImage) {
    image.fillAmount_ = ClampFill(image.fillAmount_);
    // The smaller axis sets one unit for corners, rings and outlines, so they stay even under an
    // uneven scale. The absolute values allow for mirrored elements: a scale of (2, -1) gives 1.
    const float unit = std::min(std::abs(map.scale.x), std::abs(map.scale.y));
    UiQuad q;
    q.kind = UiQuadKind::Shape;
    q.shape = image.shape;
    q.fillMethod = image.fillMethod;
    q.fillOrigin = image.fillOrigin;
    q.fillClockwise = image.fillClockwise;
    q.fillAmount = image.fillAmount_;
    q.rect = AsVec4(pixels);
    q.clip = AsVec4(ctx.clip);
    q.color = image.Rgba();
    q.outlineColor = {image.outlineColor, image.outlineAlpha};
    q.cornerRadius = image.cornerRadius * unit;
    q.ringThickness = image.ringThickness * unit;
    q.outlineWidth = image.outlineWidth * unit;
    if (isButtonImage && ctx.button != nullptr) {
        if (ctx.state == Button::State::Hover) {
            // The outline keeps its own alpha, so an image with a transparent outline shows no
            // change on hover.
            q.outlineColor = {ctx.button->hoverOutline, q.outlineColor.w};
        } else if (ctx.state == Button::State::Pressed) {
            // The pressed fill starts out opaque, so even a button with a transparent image shows
            // its press. The inherited fade below still applies.
            q.color = {ctx.button->pressedFill, 1.0f};
            q.outlineColor = {ctx.button->hoverOutline, q.outlineColor.w};
        }
    }
    q.color.w *= ctx.alpha;
    q.outlineColor.w *= ctx.alpha;
    drawList_.quads.push_back(q);
}

void UiSystem::EmitRawImage(const RawImage& image, const UiBox& pixels, const Context& ctx) {
    if (!image.Texture()) {
        return;
    }
    UiQuad q;
    q.kind = UiQuadKind::Texture;
    q.texture = image.Texture();
    // Fitting moves the picture alone; the hit rect that Walk records stays the element's full
    // rect.
    q.rect = AsVec4(image.preserveAspect ? FitInside(pixels, image.TextureSize()) : pixels);
    q.clip = AsVec4(ctx.clip);
    q.color = image.Rgba();
    q.color.w *= ctx.alpha;
    drawList_.quads.push_back(q);
}

// Glyphs are laid out at the canvas's pixel size in the unscaled box; the element's own scale
// (relative to the canvas) then scales the quads, so an entrance animation never re-rasterises.
void UiSystem::EmitText(Text& text, const UiBox& local, const Mapping& map, const Context& ctx) {
    if (text.text.empty() || !fonts_.IsOpen()) {
        return;
    }
    // Rounded to whole pixels: font size 20 at scale 1.40625 is 28.125 and becomes 28. The lower
    // limit keeps a very small canvas from asking for size 0.
    const int pixelSize = std::max(
        1, static_cast<int>(std::lround(static_cast<float>(text.fontSize) * metrics_.scale)));
    const glm::vec2 box = local.Size() * metrics_.scale;
    // The blur of a soft shadow is baked into the atlas at the canvas's scale; an element
    // scaled by an entrance animation scales its shadow's blur with it.
    const float softness =
        text.shadow ? std::min(kMaxSoftness, kShadowSoftness * metrics_.scale) : 0.0f;
    const auto& glyphs =
        text.cache_.Update(fonts_, text.StyleAt(pixelSize), text.text, box, softness);
    // The glyphs already have the canvas's scale, so it is divided out of the map; what is left is
    // the scale of the element and its ancestors.
    const glm::vec2 relative = map.scale / metrics_.scale;
    const bool unscaled =
        std::abs(relative.x - 1.0f) < 1e-4f && std::abs(relative.y - 1.0f) < 1e-4f;
    glm::vec2 origin = map.Map(local.min);
    if (unscaled) {
        // Whole pixels keep resting text sharp. While a scale is in play the origin is left as it
        // is, since rounding would make the text move in jumps.
        origin = glm::round(origin);
    }
    glm::vec4 color = text.Rgba();
    if (ctx.button != nullptr && ctx.state == Button::State::Pressed) {
        color = {ctx.button->pressedLabel, color.w};
    }
    color.w *= ctx.alpha;
    if (text.shadow) {
        glm::vec2 offset = glm::vec2(text.shadowOffset) * map.scale;
        if (unscaled) {
            offset = glm::round(offset);
        }
        // The shadow goes in first so that the text lies over it. Its alpha is multiplied by the
        // text's, so both fade together.
        EmitGlyphs(glyphs, origin + offset, relative,
                   {0.0f, 0.0f, 0.0f, text.shadowAlpha * color.w}, softness, ctx.clip);
    }
    EmitGlyphs(glyphs, origin, relative, color, 0.0f, ctx.clip);
}

void UiSystem::EmitGlyphs(const std::vector<PlacedGlyph>& glyphs, glm::vec2 origin, glm::vec2 scale,
                          const glm::vec4& color, float softness, const UiBox& clip) {
    for (const PlacedGlyph& g : glyphs) {
        UiQuad q;
        q.kind = UiQuadKind::Glyph;
        q.page = g.page;
        q.uv = g.uv;
        if (softness > 0.0f) {
            // The blurred copy replaces the page and the texture coordinates but keeps the glyph's
            // own rect, so shadow and letter line up apart from the offset.
            const FontAtlas::Soft& soft = fonts_.Shadow(g.page, g.uv, softness);
            q.page = soft.page;
            q.uv = soft.uv;
        }
        const UiBox r = Normalised(origin + scale * g.min, origin + scale * g.max);
        q.rect = AsVec4(r);
        q.clip = AsVec4(clip);
        q.color = color;
        drawList_.quads.push_back(q);
    }
}

void UiSystem::EmitLabels() {
    if (!fonts_.IsOpen()) {
        return;
    }
    const float screenHeight = static_cast<float>(metrics_.screen.y);
    const UiBox clip{{0.0f, 0.0f}, glm::vec2(metrics_.screen)};
    for (const Label& label : labels_) {
        TextStyle style;
        style.font = label.style.bold ? FontStyle::Bold : FontStyle::Regular;
        style.pixelSize = std::max(1, label.style.fontSize);
        style.alignment = label.style.alignment;
        // The view is made now, when no more text is being appended that could move the
        // characters.
        const std::string_view text(labelText_.data() + label.textBegin, label.textLength);
        LayoutText(fonts_, style, text, {label.rect.width, label.rect.height}, scratchGlyphs_);
        // Label rects count y down from the top of the screen in raw pixels, so the bottom edge is
        // worked out here: on a 1080-pixel-high screen, y 10 and height 30 give 1040.
        const glm::vec2 origin =
            glm::round(glm::vec2(label.rect.x, screenHeight - label.rect.y - label.rect.height));
        EmitGlyphs(scratchGlyphs_, origin, glm::vec2(1.0f), label.style.color, 0.0f, clip);
    }
}

// ---- immediate mode ---------------------------------------------------------------------------

void Gui::Label(const GuiRect& rect, std::string_view text) {
    Label(rect, text, GuiStyle{});
}

// The label goes to the current system, and without one it is dropped silently.
void Gui::Label(const GuiRect& rect, std::string_view text, const GuiStyle& style) {
    if (UiSystem* ui = UiSystem::Current()) {
        ui->AddLabel(rect, text, style);
    }
}

} // namespace platform
