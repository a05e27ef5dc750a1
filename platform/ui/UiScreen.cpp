/*
 * Presses a screen's chosen control when the application is paused, and decides whether
 * desktop-only controls appear.
 */
#include "platform/ui/UiScreen.h"

#include "BuildConfig.h"
#include "platform/ui/UiSystem.h"

namespace platform {

void UiScreen::Describe(TypeBuilder<UiScreen>& t) {
    t.Field("back", &UiScreen::back);
    t.Field("first", &UiScreen::first);
    t.Field("navigable", &UiScreen::navigable);
    t.Field("focusLost", &UiScreen::focusLost);
}

void UiScreen::OnApplicationPause(bool paused) {
    UiSystem* ui = UiSystem::Current();
    // Only the screen on top reacts, so a control on a covered screen is not pressed.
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
    // A build without kDesktop stays false whatever is asked, so the switch matters only on
    // desktop builds.
    desktopControlsShown = shown && build::kDesktop;
}

void DesktopOnly::Awake() {
    if (!DesktopControlsShown()) {
        gameObject().SetActive(false);
    }
}

} // namespace platform
