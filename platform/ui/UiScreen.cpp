/*
 * Holds the game clock while a screen that asks for it is up and the application is away, and
 * presses a screen's focus-lost control when the application pauses. Enable, disable and pause
 * events all reach the clock through HoldTime.
 */
#include "platform/ui/UiScreen.h"

#include "BuildConfig.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UiSystem.h"

namespace platform {

void UiScreen::Describe(TypeBuilder<UiScreen>& t) {
    t.Field("back", &UiScreen::back);
    t.Field("phoneBack", &UiScreen::phoneBack);
    t.Field("first", &UiScreen::first);
    t.Field("navigable", &UiScreen::navigable);
    t.Field("focusLost", &UiScreen::focusLost);
    t.Field("holdWhileAway", &UiScreen::holdWhileAway);
}

void UiScreen::HoldTime(bool hold) {
    hold = hold && holdWhileAway;
    // holding_ pairs each Hold with one Release: a second pause, or a disable without a hold, ends
    // here and leaves the clock alone.
    if (hold == holding_) {
        return;
    }
    holding_ = hold;
    if (hold) {
        Clock::Current()->Hold();
        Log::Info("ui: \"" + gameObject().Name() + "\" holds the game while the app is away");
    } else {
        Clock::Current()->Release();
    }
}

void UiScreen::OnEnable() {
    World* world = gameObject().GetWorld();
    HoldTime(world != nullptr && world->ApplicationPaused());
}

void UiScreen::OnDisable() {
    remembered = nullptr;
    HoldTime(false);
}

void UiScreen::OnApplicationPause(bool paused) {
    // Comes before the test for the top screen, because a covered screen holds time too.
    HoldTime(paused);
    UiSystem* ui = UiSystem::Current();
    if (!paused || ui == nullptr || ui->TopScreen() != this) {
        return;
    }
    if (GameObject* control = focusLost.Get()) {
        ui->Press(*control);
    }
}

namespace {
bool desktopControlsShown = build::kDesktop;
} // namespace

bool DesktopControlsShown() {
    return desktopControlsShown;
}

void SetDesktopControlsShown(bool shown) {
    // Passing true where build::kDesktop is false still leaves the flag false.
    desktopControlsShown = shown && build::kDesktop;
}

void DesktopOnly::Awake() {
    if (!DesktopControlsShown()) {
        gameObject().SetActive(false);
    }
}

} // namespace platform
