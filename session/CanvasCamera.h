#pragma once
// Frames an orthographic camera on the user-interface canvas, so that a 3D stage drawn behind
// a panel (the shop's ship previews) keeps lining up with the panel's cards on every screen:
// one world unit is one reference unit of the canvas, and the camera's position as the scene
// gives it looks at the canvas's centre. On a 4:3 to 21:9 landscape screen with no safe-area
// insets that is a half-height of 384 and no shift; a portrait screen, whose canvas is the
// reference width wide and taller than the reference height, gets a larger half-height, and
// insets shift the camera by the distance between the screen's and the canvas's centres.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/screen/Screen.h"

#include <glm/glm.hpp>

class CanvasCamera : public platform::Component {
public:
    static void Describe(platform::TypeBuilder<CanvasCamera>&) {}

    // The camera's half-height and its shift from the scene's position, in world units, for
    // a screen of `screen` pixels with those insets.
    struct Framing {
        float orthographicSize;
        glm::vec2 shift;
    };
    static Framing FramingFor(glm::ivec2 screen, const platform::SafeInsets& insets);

    void Start() override;
    void LateUpdate() override;

private:
    void Apply();

    glm::vec3 scenePosition_{0.0f};
};
