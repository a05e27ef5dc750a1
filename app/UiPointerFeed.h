#pragma once
// Hands the interface the pointer of this frame, as input latched it: the first touch (a
// finger, the script driver's touch) or else the mouse with its left button. Added to the
// world after the input system and before the interface.

#include "platform/input/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"

class UiPointerFeed final : public platform::EngineSystem {
public:
    explicit UiPointerFeed(platform::UiSystem& ui) : ui_(ui) {}
    void BeginFrame() override;

private:
    platform::UiSystem& ui_;
};
