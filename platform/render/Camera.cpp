/*
 * Turns a camera component into the plain values that the shared camera maths works on. Params()
 * copies the fields, View() adds the object's current placement, and the point conversions build a
 * new view on every call, so nothing is cached and changed fields count at once. Separately, a
 * static list holds the enabled cameras; OnEnable and OnDisable maintain it, and tag lookup
 * searches it.
 */
#include "platform/render/Camera.h"

#include "platform/scene/GameObject.h"
#include "platform/screen/Screen.h"

#include <algorithm>

namespace platform {
namespace {
std::vector<Camera*>& ActiveCameras() {
    static std::vector<Camera*> list;
    return list;
}
glm::ivec2 ScreenSize() {
    return {Screen::Width(), Screen::Height()};
}
} // namespace

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("depth", &Camera::depth);
    t.Field("clearFlags", &Camera::clearFlags);
    t.Field("backgroundColor", &Camera::backgroundColor);
    t.Field("cullingMask", &Camera::cullingMask);
    t.Field("orthographic", &Camera::orthographic);
    t.Field("orthographicSize", &Camera::orthographicSize);
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("nearClipPlane", &Camera::nearClipPlane);
    t.Field("farClipPlane", &Camera::farClipPlane);
    t.Field("viewportOrigin", &Camera::viewportOrigin);
    t.Field("viewportSize", &Camera::viewportSize);
    t.Field("fog", &Camera::fog);
    t.Field("fogColor", &Camera::fogColor);
    t.Field("fogStart", &Camera::fogStart);
    t.Field("fogEnd", &Camera::fogEnd);
    t.Field("fogDensity", &Camera::fogDensity);
    t.Field("ambientLight", &Camera::ambientLight);
}

CameraParams Camera::Params() const {
    CameraParams p;
    p.projection = orthographic ? ProjectionKind::Orthographic : ProjectionKind::Perspective;
    p.fieldOfView = fieldOfView;
    p.orthographicSize = orthographicSize;
    p.nearClip = nearClipPlane;
    p.farClip = farClipPlane;
    // Only x and y of the two vectors are used; their z has no effect.
    p.viewport = {viewportOrigin.x, viewportOrigin.y, viewportSize.x, viewportSize.y};
    p.depth = depth;
    p.clearMode = clearFlags;
    p.clearColor = backgroundColor.Vec4();
    // The default of -1 becomes 0xFFFFFFFF here, so the bit of every layer is set.
    p.layerMask = static_cast<uint32_t>(cullingMask);
    p.fog.mode = fog;
    p.fog.color = {fogColor.r, fogColor.g, fogColor.b};
    p.fog.start = fogStart;
    p.fog.end = fogEnd;
    p.fog.density = fogDensity;
    p.ambient = ambientLight;
    return p;
}

CameraView Camera::View() const {
    CameraView v;
    v.params = Params();
    v.position = transform().Position();
    v.rotation = transform().Rotation();
    return v;
}

Ray Camera::ScreenPointToRay(glm::vec3 screenPoint) const {
    // The namespace must be spelled out because the member function of the same name hides the
    // free one. The point's z is ignored.
    return platform::ScreenPointToRay(View(), ScreenSize(), {screenPoint.x, screenPoint.y});
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    return platform::WorldToScreenPoint(View(), ScreenSize(), world);
}

void Camera::OnEnable() {
    ActiveCameras().push_back(this);
}

void Camera::OnDisable() {
    std::erase(ActiveCameras(), this);
}

// This is the live list in order of enabling, not of depth. Enabling or disabling a camera while
// iterating over it invalidates the iteration.
const std::vector<Camera*>& Camera::Active() {
    return ActiveCameras();
}

Camera* Camera::FindWithTag(std::string_view tag) {
    for (Camera* c : ActiveCameras()) {
        if (c->gameObject().CompareTag(tag)) {
            return c;
        }
    }
    return nullptr;
}

} // namespace platform
