#pragma once
// Puts an input backend into the world's frame: World::AddSystem(&system) makes its latch
// run first in every frame, before any Start or step, so every component sees one state.

#include "platform/input/InputBackend.h"
#include "platform/scene/World.h"

namespace platform {

class InputSystem final : public EngineSystem {
public:
    // The backend must outlive the system's time in the world.
    explicit InputSystem(InputBackend& backend) : backend_(backend) {}

    // Latches what arrived since the previous frame.
    void BeginFrame() override { backend_.BeginFrame(); }

private:
    InputBackend& backend_;
};

} // namespace platform
