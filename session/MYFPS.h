#pragma once
// An optional frame-rate label: the average rate over each `updateInterval` seconds, shown
// with two decimals on the object's text label and again as an immediate-mode label in the
// top-left corner.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace platform {
class Text;
}

class MYFPS : public platform::Component {
public:
    float updateInterval = 0.5f;
    float accum = 0.0f;
    float frames = 0.0f;
    float timeleft = 0.0f;

    static void Describe(platform::TypeBuilder<MYFPS>& t);

    void Start() override;
    void Update() override;
    void OnGUI() override;

private:
    platform::Text* label_ = nullptr;
};
