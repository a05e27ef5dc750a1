#pragma once
// The script driver's input commands, played into the headless runtime's scripted input:
//
//   touch X Y          press touch 0 at pixel (X, Y), origin bottom-left, or move it there
//   release            lift touch 0
//   key down|up NAME   press or release a key: V, Escape, UpArrow ... or v, esc, up, 0 ...
//   pad down|up NAME   press or release a gamepad button: a, b, x, y, back, start, up, down,
//                      left, right (the d-pad)
//   stick X Y          the gamepad's left stick, each axis -1..1 with y up (0 0 lets go)
//
// They print nothing; what they do shows from the next frame on, as if the player did it.

#include "app/ScriptDriver.h"
#include "platform/input/scripted/ScriptedInput.h"

// The input must outlive the driver.
void AddInputCommands(ScriptDriver& driver, platform::ScriptedInput& input);
