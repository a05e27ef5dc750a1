#pragma once
// Pressing the game's on-screen controls as a finger does, for tests and the soak that drive
// the real scene: down and up over the middle of the control's rect, a frame apart.

#include "app/Runtime.h"

#include <string>

namespace testing_support {

// Runs a frame (so the layout is current), then presses and lifts touch 0 over the middle of
// the control named `name`. False, with `why`, when there is no such control on screen.
bool TapControl(Runtime& runtime, const std::string& name, std::string& why);

} // namespace testing_support
