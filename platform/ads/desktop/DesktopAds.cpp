/*
 * Plays a built-in rewarded video as a tree of UI objects and reports its course to the ad
 * listener. ShowRewardedVideo builds the tree under one root and gives the overlay a pointer back
 * to the service; the overlay's Update then moves the clock, camera, bar and countdown. Running
 * out of time and pressing close both end in Finish, which removes the tree, reports the result
 * and starts the wait that BeginFrame turns into availability again.
 */
#include "platform/ads/desktop/DesktopAds.h"

#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/Transform.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiScreen.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace platform {
namespace {

constexpr glm::vec3 kAccent{0.0f, 0.898f, 1.0f};      // #00E5FF
constexpr glm::vec3 kButtonFill{0.063f, 0.094f, 0.157f}; // #101828

// The pivot is the centre, so position is the offset of the element's middle from its anchor: the
// caption, 400 wide at x 232, begins at 232 - 200 = 32.
GameObject* Element(GameObject& parent, const char* name, glm::vec2 anchorMin, glm::vec2 anchorMax,
                    glm::vec2 position, glm::vec2 size) {
    GameObject* object = parent.GetWorld()->CreateObject(name, &parent.transform());
    auto* rect = object->AddComponent<UiRect>();
    rect->anchorMin = {anchorMin, 0.0f};
    rect->anchorMax = {anchorMax, 0.0f};
    rect->pivot = {0.5f, 0.5f, 0.0f};
    rect->anchoredPosition = {position, 0.0f};
    rect->sizeDelta = {size, 0.0f};
    return object;
}

Text* Label(GameObject& object, std::string_view text, int size, bool bold, TextAlignment align) {
    auto* label = object.AddComponent<Text>();
    label->SetText(text);
    label->fontSize = size;
    label->bold = bold;
    label->alignment = align;
    label->shadow = true;
    return label;
}

// A camera over every other one, starting where the game's main camera stands and looking
// down the tunnel, with the same layers and fog, so the flight shows the current theme.
GameObject* MakeFlight(World& world, GameObject& overlay) {
    GameObject* flight = world.CreateObject("RewardedVideo Flight", &overlay.transform());
    auto* camera = flight->AddComponent<Camera>();
    camera->depth = 1000;
    camera->clearFlags = ClearMode::Color;
    // The look is copied once, so later changes to the main camera do not reach a flight already
    // under way.
    if (Camera* main = Camera::main()) {
        flight->transform().SetPosition(main->transform().Position());
        camera->backgroundColor = main->backgroundColor;
        camera->cullingMask = main->cullingMask;
        camera->fieldOfView = main->fieldOfView;
        camera->farClipPlane = main->farClipPlane;
        camera->fog = main->fog;
        camera->fogColor = main->fogColor;
        camera->fogStart = main->fogStart;
        camera->fogEnd = main->fogEnd;
        camera->fogDensity = main->fogDensity;
    } else {
        camera->backgroundColor = {0.043f, 0.059f, 0.102f, 1.0f};
    }
    // The identity rotation (w comes first) drops any tilt of the main camera, so the view faces
    // along the z axis that Update moves it on.
    flight->transform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    return flight;
}

std::string MakeAdvertiserId() {
    std::random_device device;
    std::uniform_int_distribution<int> nibble(0, 15);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) {
            id += '-';
        }
        id += kHex[nibble(device)];
    }
    // Hyphens before digits 8, 12, 16 and 20 give groups of 8-4-4-4-12. Index 14 is the first
    // digit of the third group: 8 digits, a hyphen, 4 digits and a hyphen precede it.
    id[14] = '4'; // the form of a random (version 4) identifier
    return id;
}

} // namespace

void RewardedVideoOverlay::Describe(TypeBuilder<RewardedVideoOverlay>& t) {
    t.Op("Close", &RewardedVideoOverlay::Close);
}

void RewardedVideoOverlay::Update() {
    // One step feeds both the clock and the flight, so while the service is away they stop
    // together and lose no time.
    const float dt = service_ != nullptr && service_->Away() ? 0.0f : Time::unscaledDeltaTime();
    elapsed_ += dt;
    const float left = std::max(0.0f, kSeconds - elapsed_);
    if (GameObject* flight = flight_.Get()) {
        // Forward down the course, easing to its middle line (the world's z axis, along which
        // the game lays its track) within the first second or so.
        glm::vec3 p = flight->transform().Position();
        // Exponential easing leaves the same offset whatever the frame rate: exp(-3) of it, about
        // 5 percent, after one second. A step of 0 gives an ease of 0 and no movement.
        const float ease = 1.0f - std::exp(-3.0f * dt);
        p.x -= p.x * ease;
        p.y -= p.y * ease;
        p.z += kFlightSpeed * dt;
        flight->transform().SetPosition(p);
    }
    if (UiImage* bar = progress_.Get()) {
        bar->SetFillAmount(elapsed_ / kSeconds);
    }
    // Rounding up keeps the last second on show until it is over: 5.98 s left reads 6, 0.2 s reads
    // 1, and 0 appears when the time is up.
    const int second = static_cast<int>(std::ceil(left));
    if (Text* text = countdown_.Get(); text != nullptr && second != shownSecond_) {
        shownSecond_ = second;
        char line[48];
        std::snprintf(line, sizeof line, "Reward in %d s", second);
        text->SetText(line);
    }
    // Finish destroys the object this component belongs to, so this must stay the last step of
    // Update: no member may be used after it.
    if (elapsed_ >= kSeconds && service_ != nullptr) {
        service_->Finish(true);
    }
}

void RewardedVideoOverlay::Close() {
    if (service_ != nullptr) {
        service_->Finish(false);
    }
}

std::string DesktopAds::AdvertiserId() {
    Settings& store = Settings::Current();
    std::string id = store.GetString(kAdvertiserIdKey);
    if (id.empty()) {
        id = MakeAdvertiserId();
        store.SetString(kAdvertiserIdKey, id);
    }
    return id;
}

void DesktopAds::Init(std::string_view appKey) {
    if (appKey.empty()) {
        Log::Warning("ads: no application key in this build; the built-in video plays anyway");
    }
    initialised_ = true;
    if (!available_) {
        untilAvailable_ = kAvailableAfter;
    }
}

void DesktopAds::BeginFrame() {
    if (untilAvailable_ < 0.0f || Clock::Current() == nullptr) {
        return;
    }
    untilAvailable_ -= Clock::Current()->UnscaledDeltaTime();
    if (untilAvailable_ <= 0.0f) {
        // Marked idle before the listener is told, so a countdown started from its handler is not
        // overwritten here.
        untilAvailable_ = -1.0f;
        SetAvailable(true);
    }
}

const Transform* DesktopAds::VideoViewpoint() const {
    const RewardedVideoOverlay* overlay = overlay_.Get();
    const GameObject* flight = overlay != nullptr ? overlay->flight_.Get() : nullptr;
    return flight != nullptr ? &flight->transform() : nullptr;
}

void DesktopAds::SetAvailable(bool available) {
    if (available_ == available) {
        return;
    }
    // Stored first, so a listener that asks back from inside the event sees the new value.
    available_ = available;
    if (listener_ != nullptr) {
        listener_->RewardedVideoAvailabilityChangedEvent(available);
    }
}

void DesktopAds::ShowRewardedVideo() {
    World* world = World::Current();
    if (!available_ || overlay_ != nullptr || world == nullptr) {
        if (listener_ != nullptr) {
            listener_->RewardedVideoAdShowFailedEvent({509, "No ads to show"});
        }
        return;
    }
    GameObject* root = world->CreateObject("RewardedVideo");
    // Without this a scene load would take the overlay away, and with it the Update that ends the
    // video.
    root->DontDestroyOnLoad();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 1000;
    canvas->coversBelow = true;
    auto* overlay = root->AddComponent<RewardedVideoOverlay>();
    overlay->service_ = this;
    overlay->flight_ = MakeFlight(*world, *root);

    GameObject* tag = Element(*root, "Caption", {0, 1}, {0, 1}, {232, -56}, {400, 48});
    Label(*tag, "Rewarded video", 30, true, TextAlignment::MiddleLeft);
    GameObject* count = Element(*root, "Countdown", {0, 1}, {0, 1}, {232, -100}, {400, 40});
    overlay->countdown_ = Label(*count, "", 24, false, TextAlignment::MiddleLeft);

    GameObject* track = Element(*root, "Progress", {0.5f, 0}, {0.5f, 0}, {0, 56}, {880, 16});
    auto* trackImage = track->AddComponent<UiImage>();
    trackImage->shape = ImageShape::Rounded;
    trackImage->cornerRadius = 8.0f;
    trackImage->color = kButtonFill;
    trackImage->alpha = 0.85f;
    GameObject* fill = Element(*track, "Progress Fill", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* fillImage = fill->AddComponent<UiImage>();
    fillImage->shape = ImageShape::Rounded;
    fillImage->cornerRadius = 8.0f;
    fillImage->color = kAccent;
    fillImage->fillMethod = FillMethod::Horizontal;
    fillImage->fillOrigin = FillOrigin::Left;
    fillImage->SetFillAmount(0.0f);
    overlay->progress_ = fillImage;

    GameObject* close = Element(*root, "Close", {1, 1}, {1, 1}, {-128, -72}, {192, 72});
    auto* closeImage = close->AddComponent<UiImage>();
    closeImage->shape = ImageShape::Rounded;
    closeImage->cornerRadius = 14.0f;
    closeImage->color = kButtonFill;
    closeImage->alpha = 0.85f;
    closeImage->outlineColor = kAccent;
    closeImage->outlineWidth = 2.0f;
    auto* button = close->AddComponent<Button>();
    // The press is wired by strings: the type name given in RegisterAdsTypes and the operation
    // name given in Describe. A rename there must be made here too.
    button->target = root;
    button->component = "RewardedVideoOverlay";
    button->operation = "Close";
    GameObject* closeLabel = Element(*close, "Close Label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Label(*closeLabel, "Close  \u2715", 30, true, TextAlignment::MiddleCenter);
    // A screen of its own: the back action presses the close control, and the menus under
    // the video take no keys while it plays.
    auto* screen = root->AddComponent<UiScreen>();
    screen->back = close;

    // Set before any event goes out, so a listener that asks for another video meanwhile is
    // refused, and one that closes this video reaches Finish with an overlay to remove.
    overlay_ = overlay;
    SetAvailable(false);
    if (listener_ != nullptr) {
        listener_->RewardedVideoAdOpenedEvent();
    }
    // The opened event's handler may have closed the video already; then no started event follows.
    if (listener_ != nullptr && overlay_ != nullptr) {
        listener_->RewardedVideoAdStartedEvent();
    }
}

// The overlay goes first, so a listener that asks for another video from its close event
// may get one; the next video is ready a moment later.
void DesktopAds::Finish(bool watched) {
    RewardedVideoOverlay* overlay = overlay_.Get();
    if (overlay == nullptr) {
        return;
    }
    // The link is cut first, so an Update or Close reached during removal cannot come back into
    // Finish.
    overlay->service_ = nullptr;
    DestroyImmediate(&overlay->gameObject());
    overlay_ = nullptr;
    if (listener_ != nullptr && watched) {
        listener_->RewardedVideoAdEndedEvent();
        listener_->RewardedVideoAdRewardedEvent({"DefaultRewardedVideo", "Continue", 1});
    }
    if (listener_ != nullptr) {
        listener_->RewardedVideoAdClosedEvent();
    }
    // Without Init no wait begins, and SetAvailableNow is then the way to make the service ready.
    if (initialised_) {
        untilAvailable_ = kAvailableAfter;
    }
}

void RegisterAdsTypes(TypeRegistry& registry) {
    registry.Register<RewardedVideoOverlay>("RewardedVideoOverlay");
}

} // namespace platform
