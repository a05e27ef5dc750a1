#include "platform/audio/Audio.h"

#include "platform/audio/null/NullAudio.h"
#include "platform/log/Log.h"

namespace platform {
namespace {

Audio* gCurrent = nullptr;

// Used only when nothing was installed, e.g. a tool or a test that never set a backend:
// sources then keep their state and stay silent instead of crashing.
Audio& FallbackAudio() {
    static NullAudio audio = [] {
        Log::Warning("audio: no backend installed; using a silent one without sounds");
        return NullAudio("");
    }();
    return audio;
}

} // namespace

Audio& Audio::Current() {
    if (gCurrent != nullptr) {
        return *gCurrent;
    }
    return FallbackAudio();
}

void Audio::SetCurrent(Audio* audio) {
    gCurrent = audio;
}

} // namespace platform
