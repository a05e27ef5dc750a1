#pragma once
// Clips everything drawn under its object to the object's rect (a scrolling list, a bar that
// grows out of a frame). Presses outside the rect miss the clipped elements too.

#include "platform/scene/Component.h"

namespace platform {

class RectMask : public Component {};

} // namespace platform
