/*
 * Registers the script commands for touch, fingers, keys, gamepad buttons and the left stick on a
 * driver. Each handler checks its whole line before it calls the scripted input, so a rejected
 * line changes no input state and ends in the driver's Fail with a message. A good line makes
 * exactly one call on the input and returns true. The handlers keep references to both the driver
 * and the input, so neither may be destroyed or moved while a registered command can still run.
 */
#include "app/InputCommands.h"

#include "platform/scene/FieldTypes.h"

#include <cmath>
#include <optional>
#include <utility>

namespace {

// The finite test guards the range checks that follow: a comparison with NaN is false, so "abs(x)
// > 1" in the stick command would let NaN through. Use out only when this returns true.
bool ParseCoordinate(const std::string& text, float& out) {
    return platform::ParseFloatText(text, out) && std::isfinite(out);
}

// Matches the whole name exactly, lower case only: "a" gives a button, while "A" gives nullopt,
// which the pad command reports as unknown.
std::optional<platform::PadButton> PadButtonFromName(const std::string& name) {
    using platform::PadButton;
    static constexpr std::pair<const char*, PadButton> kNames[] = {
        {"a", PadButton::A},          {"b", PadButton::B},
        {"x", PadButton::X},          {"y", PadButton::Y},
        {"back", PadButton::Back},    {"start", PadButton::Start},
        {"up", PadButton::DpadUp},    {"down", PadButton::DpadDown},
        {"left", PadButton::DpadLeft}, {"right", PadButton::DpadRight},
    };
    for (const auto& [text, button] : kNames) {
        if (name == text) {
            return button;
        }
    }
    return std::nullopt;
}

} // namespace

void AddInputCommands(ScriptDriver& driver, platform::ScriptedInput& input) {
    driver.AddCommand("touch", [&driver, &input](const ScriptDriver::Line& l) {
        // The command's own name is word 0, so "touch 10 20" has three words and the numbers are
        // words 1 and 2. The size test must come before those words are read.
        if (l.words.size() != 3) {
            return driver.Fail("usage: touch X Y");
        }
        float x = 0.0f;
        float y = 0.0f;
        if (!ParseCoordinate(l.words[1], x) || !ParseCoordinate(l.words[2], y)) {
            return driver.Fail("touch needs two pixel numbers, got \"" + l.words[1] + "\" \"" +
                               l.words[2] + "\"");
        }
        input.Touch(x, y);
        return true;
    });
    // A phone's fingers one by one, as SDL reports them: several can be down together.
    driver.AddCommand("finger", [&driver, &input](const ScriptDriver::Line& l) {
        static constexpr int kMaxFingerId = 999;
        int64_t id = -1;
        float x = 0.0f;
        float y = 0.0f;
        // The order matters: the count makes words 1 to 4 safe to index, and the ID is parsed
        // before its range is tested. The ID is read as 64 bits and held to 0..999, so the later
        // casts to int lose nothing.
        if (l.words.size() != 5 ||
            (l.words[1] != "down" && l.words[1] != "move" && l.words[1] != "up") ||
            !platform::ParseIntText(l.words[2], id) || id < 0 || id > kMaxFingerId ||
            !ParseCoordinate(l.words[3], x) || !ParseCoordinate(l.words[4], y)) {
            return driver.Fail("usage: finger down|move|up ID X Y (ID from 0 to 999, X Y in "
                               "pixels)");
        }
        if (l.words[1] == "down") {
            input.FingerDown(static_cast<int>(id), {x, y});
        } else if (l.words[1] == "move") {
            input.FingerMove(static_cast<int>(id), {x, y});
        } else {
            // Only "up" can get here, since other words were refused above. A lift carries a
            // position too, so the line needs X and Y even then.
            input.FingerUp(static_cast<int>(id), {x, y});
        }
        return true;
    });
    driver.AddCommand("release", [&driver, &input](const ScriptDriver::Line& l) {
        if (l.words.size() != 1) {
            return driver.Fail("usage: release");
        }
        input.Release();
        return true;
    });
    driver.AddCommand("key", [&driver, &input](const ScriptDriver::Line& l) {
        if (l.words.size() != 3 || (l.words[1] != "down" && l.words[1] != "up")) {
            return driver.Fail("usage: key down|up NAME");
        }
        const std::optional<platform::Key> key = platform::KeyFromName(l.words[2]);
        if (!key) {
            return driver.Fail("unknown key \"" + l.words[2] + "\"");
        }
        // The state word is already known to be "down" or "up", so a false comparison here means
        // release.
        input.Key(*key, l.words[1] == "down");
        return true;
    });
    driver.AddCommand("pad", [&driver, &input](const ScriptDriver::Line& l) {
        if (l.words.size() != 3 || (l.words[1] != "down" && l.words[1] != "up")) {
            return driver.Fail("usage: pad down|up NAME");
        }
        const std::optional<platform::PadButton> button = PadButtonFromName(l.words[2]);
        if (!button) {
            return driver.Fail("unknown gamepad button \"" + l.words[2] + "\"");
        }
        input.Pad(*button, l.words[1] == "down");
        return true;
    });
    driver.AddCommand("stick", [&driver, &input](const ScriptDriver::Line& l) {
        float x = 0.0f;
        float y = 0.0f;
        // Each axis is limited by itself, not the length of the vector: "1 1" is accepted although
        // its length is about 1.41, while "1.01 0" is refused.
        if (l.words.size() != 3 || !ParseCoordinate(l.words[1], x) ||
            !ParseCoordinate(l.words[2], y) || std::abs(x) > 1.0f || std::abs(y) > 1.0f) {
            return driver.Fail("usage: stick X Y, each from -1 to 1");
        }
        input.Stick({x, y});
        return true;
    });
}
