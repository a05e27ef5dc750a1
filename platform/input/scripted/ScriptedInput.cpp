/*
 * Turns script calls into the Feed calls a device backend makes, keeping no state of its own.
 */
#include "platform/input/scripted/ScriptedInput.h"

#include "platform/log/Log.h"

#include <string>

namespace platform {

void ScriptedInput::Touch(float x, float y) {
    // The move goes first, so the press belongs to the new position.
    FeedMouseMove(glm::vec2(x, y));
    FeedMouseButton(0, true);
}

void ScriptedInput::Release() {
    FeedMouseButton(0, false);
}

bool ScriptedInput::Key(std::string_view name, bool down) {
    const std::optional<platform::Key> key = KeyFromName(name);
    if (!key) {
        Log::Warning("input: unknown key name \"" + std::string(name) + "\"");
        return false;
    }
    FeedKey(*key, down);
    return true;
}

} // namespace platform
