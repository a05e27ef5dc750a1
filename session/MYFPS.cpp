#include "session/MYFPS.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Text.h"

#include <cstdio>

void MYFPS::Describe(platform::TypeBuilder<MYFPS>& t) {
    t.Field("updateInterval", &MYFPS::updateInterval);
    t.Field("accum", &MYFPS::accum);
    t.Field("frames", &MYFPS::frames);
    t.Field("timeleft", &MYFPS::timeleft);
}

void MYFPS::Start() {
    label_ = gameObject().GetComponent<platform::Text>();
    if (label_ == nullptr) {
        platform::Log::Info("MYFPS needs a Text component on its object; frame rate not shown");
        SetEnabled(false);
        return;
    }
    timeleft = updateInterval;
}

void MYFPS::Update() {
    const float dt = platform::Time::deltaTime();
    timeleft -= dt;
    // At time scale 0 the frame time is 0: that frame says nothing about the rate (and a
    // division by it would show NaN), so it is not counted.
    if (dt > 0.0f) {
        accum += platform::Time::timeScale() / dt;
        frames += 1.0f;
    }
    if (timeleft <= 0.0f) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", frames > 0.0f ? accum / frames : 0.0f);
        label_->SetText(text);
        accum = 0.0f;
        frames = 0.0f;
        timeleft = updateInterval;
    }
}

void MYFPS::OnGUI() {
    if (label_ != nullptr) {
        platform::Gui::Label({10.0f, 10.0f, 100.0f, 20.0f}, label_->text);
    }
}
