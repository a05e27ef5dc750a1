#pragma once
// The words a label says on a phone, where there is no mouse, keyboard or gamepad to speak
// of: on a run without desktop controls (the phone build, --phone) it puts `text` in place of
// its object's Text when the object is first made active. Desktop runs keep the scene's words.
//
//   { "type": "PhoneText", "fields": { "text": "Drag the joystick to steer" } }

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <string>

namespace platform {

class PhoneText : public Component {
public:
    std::string text;

    void Awake() override;
    static void Describe(TypeBuilder<PhoneText>& t);
};

} // namespace platform
