/*
 * Loads a stored on/off setting into a process-wide flag at start, flips and saves it on request,
 * and redraws the label after either.
 */
#include "session/ReducedMotion.h"

#include "platform/log/Log.h"

#include <string>

bool ReducedMotion::on = false;

void ReducedMotion::Describe(platform::TypeBuilder<ReducedMotion>& t) {
    t.Field("label", &ReducedMotion::label);
    t.Static("on", &ReducedMotion::on);
    t.Op("Toggle", &ReducedMotion::Toggle);
}

bool ReducedMotion::Stored(const platform::Settings& settings) {
    if (!settings.HasKey(kKey)) {
        return false;
    }
    const int32_t value = settings.GetInt(kKey);
    // A value such as 2 reads as off but stays in the store until Toggle overwrites it.
    if (value != 0 && value != 1) {
        platform::Log::Warning(std::string("settings: \"") + kKey + "\" holds " +
                               std::to_string(value) + ", not 0 or 1; reduced motion stays off");
        return false;
    }
    return value == 1;
}

void ReducedMotion::Start() {
    on = Stored(platform::Settings::Current());
    ShowState();
}

void ReducedMotion::Toggle() {
    // Flips the flag in memory, not the stored value, so after a rejected 2 the first toggle
    // stores 1.
    on = !on;
    platform::Settings::Current().SetInt(kKey, on ? 1 : 0);
    ShowState();
}

void ReducedMotion::ShowState() {
    if (platform::Text* text = label.Get()) {
        text->SetText(on ? "ON" : "OFF");
    }
}
