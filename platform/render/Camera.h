#pragma once
// A camera on an object: it looks down its object's +z. Cameras draw in rising depth order;
// each draws the objects whose layer is in its culling mask. The same maths serves the
// headless runtime, so rays through screen points work without a window.

#include "platform/render/CameraMath.h"
#include "platform/scene/Component.h"
#include "platform/scene/FieldTypes.h"
#include "platform/scene/TypeRegistry.h"

#include <string_view>
#include <vector>

namespace platform {

class Camera : public Component {
public:
    int32_t depth = 0;
    ClearMode clearFlags = ClearMode::Color;
    Color backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t cullingMask = -1; // all layers
    bool orthographic = false;
    float orthographicSize = 5.0f; // half-height in world units
    float fieldOfView = 60.0f;     // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec3 viewportOrigin{0.0f}; // x, y in 0..1 from the bottom-left
    glm::vec3 viewportSize{1.0f, 1.0f, 0.0f};
    FogMode fog = FogMode::Off;
    Color fogColor{0.0f, 0.0f, 0.0f, 1.0f};
    float fogStart = 0.0f;
    float fogEnd = 300.0f;
    float fogDensity = 0.01f;
    float ambientLight = -1.0f; // below 0: the scene's ambient light (see CameraParams::ambient)

    static void Describe(TypeBuilder<Camera>& t);

    CameraParams Params() const;
    CameraView View() const;
    // Screen points are pixels from the bottom-left of the whole screen.
    Ray ScreenPointToRay(glm::vec3 screenPoint) const;
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;

    void OnEnable() override;
    void OnDisable() override;

    static const std::vector<Camera*>& Active();
    // The first enabled camera on an active object with that tag; null when none.
    static Camera* FindWithTag(std::string_view tag);
    // The camera tagged "MainCamera".
    static Camera* main() { return FindWithTag("MainCamera"); }
};

} // namespace platform
