#pragma once
// Moves the audio on once a frame with the frame's real time: sounds keep their pitch and
// pace whatever the game's time scale.

#include "platform/audio/Audio.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace platform {

class AudioSystem final : public EngineSystem {
public:
    explicit AudioSystem(Audio& audio) : audio_(audio) {}
    void EndFrame() override { audio_.Update(Clock::Current()->UnscaledDeltaTime()); }

private:
    Audio& audio_;
};

} // namespace platform
