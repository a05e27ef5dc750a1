#pragma once
// One screen of the interface: a panel, a dialog or an overlay that the player sees as a
// whole. Of the screens drawn in a frame, the topmost (the one drawn last) is the one the
// player is looking at; it takes the back action (Escape, a gamepad's B, a phone's back
// button) and the keyboard and gamepad focus. What each screen does is data in the scene:
//
//   { "type": "UiScreen", "fields": { "back": "MenuCanvas/ModeSelect/ModeBackButton" } }
//
//   back        the control the back action presses: the screen's own Back or close control,
//               so the key always does what that control does. Left empty, the back action
//               does nothing on this screen (the continue offer: a stray key must not throw
//               away a continue). A control that is hidden or not interactable is not
//               pressed either (a mandatory update dialog hides its cancel control).
//   phoneBack   on a build without desktop controls (a phone, --phone): the screen the back
//               action brings up in place of pressing `back` (the main menu's "Leave
//               Skyreach?" dialog, as a phone has no Quit control); empty: `back` as above.
//   first       the control that takes the focus when the screen comes up; empty: the first
//               focusable control drawn.
//   navigable   whether arrow keys, Tab and the d-pad move a focus over this screen's
//               controls. Off for the in-run display, where the same keys steer.
//   focusLost   the control pressed when the application loses the focus while this screen
//               is on top (the pause control of a run); empty: nothing.
//   holdWhileAway whether the game's time stands still while the application is away (focus
//               lost, sent to the background) and this screen is up, on top or not: the
//               continue offer's bar and the resume countdown must not run out behind the
//               player's back. Time goes on from where it stood when the application comes
//               back or the screen goes.
//
// A screen remembers its focus while it stays up under another one (settings over the main
// menu) and forgets it when its object is switched off, so a panel opened again starts at
// its first control.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

namespace platform {

class UiScreen : public Component {
public:
    Ref<GameObject> back;
    Ref<GameObject> phoneBack;
    Ref<GameObject> first;
    bool navigable = true;
    Ref<GameObject> focusLost;
    bool holdWhileAway = false;

    static void Describe(TypeBuilder<UiScreen>& t);

    // Presses `focusLost` when this is the screen on top; holds or releases the game's time.
    void OnApplicationPause(bool paused) override;
    // A screen that comes up while the application is away holds the time at once.
    void OnEnable() override;
    void OnDisable() override;

    // The control focused when the screen was last on top; kept by the UI system.
    Ref<GameObject> remembered;

private:
    void HoldTime(bool hold);
    bool holding_ = false;
};

// Whether this run shows what only a desktop has: the Quit control and the keyboard focus
// outline. The build's choice (off on phone builds), switched off for a desktop build run as
// the phone build would be (--phone). Set before the scene loads.
bool DesktopControlsShown();
void SetDesktopControlsShown(bool shown);

// Switches its object off at start-up on builds without a desktop (the Quit button: a phone
// app is left through the system). Nothing happens on desktop builds.
class DesktopOnly : public Component {
public:
    void Awake() override;
    static void Describe(TypeBuilder<DesktopOnly>&) {}
};

} // namespace platform
