#pragma once
// Frames the on-screen joystick. The joystick keeps its world geometry (base at rest at
// x = ±(DeviceOffset + 85), y = -50, the knob within 40 units across and between y = -92 and
// -20): this orthographic camera, tagged "ControllerCamera", is sized and placed so that the
// base ring takes `share` of the screen's shorter side, whatever the aspect, and the reach of
// the knob keeps `margin` of that side from the screen's bottom and from the side the
// joystick is on. Rays for steering go through the same camera, so a finger on the drawn
// joystick steers as before; keys and the gamepad get the drawn ring as their virtual stick.

#include "platform/scene/Component.h"
#include "platform/screen/Screen.h"
#include "platform/scene/TypeRegistry.h"

#include <glm/glm.hpp>

class JoystickView : public platform::Component {
public:
    // The base ring's diameter (80 units) as a share of the screen's shorter side.
    float share = 0.21f;
    // Free space between the knob's reach and the screen's edges, as a share of the shorter
    // side.
    float margin = 0.02f;

    static void Describe(platform::TypeBuilder<JoystickView>& t);

    // The camera's half-height and its x, y for a screen of that size, the joystick on the
    // left or right and the aspect offset.
    struct Framing {
        float orthographicSize;
        glm::vec2 position;
        // Where the base ring at rest is drawn: centre in pixels (bottom-left origin), radius.
        glm::vec2 ringCentre;
        float ringRadius;
    };
    // `insets` (the screen's safe area) push the joystick in from its side and the bottom.
    Framing FramingFor(int width, int height, bool left, int deviceOffset,
                       const platform::SafeInsets& insets = {}) const;

    // Before anything is drawn or a finger's ray is cast from this camera.
    void Start() override;
    void LateUpdate() override;

private:
    void Apply();
};
