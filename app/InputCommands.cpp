#include "app/InputCommands.h"

#include "platform/scene/FieldTypes.h"

#include <cmath>

namespace {

bool ParseCoordinate(const std::string& text, float& out) {
    return platform::ParseFloatText(text, out) && std::isfinite(out);
}

} // namespace

void AddInputCommands(ScriptDriver& driver, platform::ScriptedInput& input) {
    driver.AddCommand("touch", [&driver, &input](const ScriptDriver::Line& l) {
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
        input.Key(*key, l.words[1] == "down");
        return true;
    });
}
