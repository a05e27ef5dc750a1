#pragma once
// What a test of game components needs around its world, for as long as it lives: every type
// registered, an in-memory settings store, the silent audio and the scripted input installed,
// the controller's process-wide values reset, and the shared random source seeded so every run
// draws the same numbers. Everything is taken down again on destruction.

#include "platform/audio/null/NullAudio.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/settings/memory/MemorySettings.h"

#include <cstdint>

namespace testing_support {

class GameEnvironment {
public:
    explicit GameEnvironment(uint64_t seed);
    ~GameEnvironment();
    GameEnvironment(const GameEnvironment&) = delete;
    GameEnvironment& operator=(const GameEnvironment&) = delete;

    platform::MemorySettings store;
    platform::NullAudio audio{""};
    platform::ScriptedInput input;
};

} // namespace testing_support
