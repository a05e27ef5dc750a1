#include "ship/JoystickView.h"

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/screen/Screen.h"
#include "session/MYMultiPlatForm.h"
#include "session/MYSpawnManager.h"

#include <algorithm>

namespace {

// World geometry of the joystick, as the ship's controls fix it: the base ring's radius, its
// rest place, and how far the knob (15 units in radius) reaches from the ring's centre:
// sideways the ring and most of the knob (pushed fully aside, the knob's outer third may use
// the margin), downwards to y = -92 and the knob's radius below that.
constexpr float kRingRadius = 40.0f;
constexpr float kRestY = -50.0f;
constexpr float kRestX = 85.0f;
constexpr float kSideReach = 50.0f;
constexpr float kDownReach = 57.0f;

} // namespace

void JoystickView::Describe(platform::TypeBuilder<JoystickView>& t) {
    t.Field("share", &JoystickView::share);
    t.Field("margin", &JoystickView::margin);
}

JoystickView::Framing JoystickView::FramingFor(int width, int height, bool left,
                                               int deviceOffset,
                                               const platform::SafeInsets& insets) const {
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height, 1));
    const float shorter = std::min(w, h);
    // Pixels per world unit.
    const float scale = std::max(share, 0.01f) * shorter / (2.0f * kRingRadius);
    const float gap = std::max(margin, 0.0f) * shorter;
    const float restX = static_cast<float>(deviceOffset) + kRestX;
    // Where the ring's centre goes, in pixels from the screen's centre.
    const float side = static_cast<float>(left ? insets.left : insets.right);
    const float across = 0.5f * w - gap - side - kSideReach * scale;
    const float down = 0.5f * h - gap - static_cast<float>(insets.bottom) - kDownReach * scale;
    Framing f;
    f.orthographicSize = 0.5f * h / scale;
    f.position.x = left ? -restX + across / scale : restX - across / scale;
    f.position.y = kRestY + down / scale;
    f.ringCentre = {0.5f * w + (left ? -across : across), 0.5f * h - down};
    f.ringRadius = kRingRadius * scale;
    return f;
}

void JoystickView::Start() {
    Apply();
}

void JoystickView::LateUpdate() {
    Apply();
}

void JoystickView::Apply() {
    auto* camera = gameObject().GetComponent<platform::Camera>();
    if (camera == nullptr) {
        return;
    }
    const Framing f = FramingFor(platform::Screen::Width(), platform::Screen::Height(),
                                 MYSpawnManager::controllerLeft, MYMultiPlatForm::DeviceOffset,
                                 platform::Screen::SafeArea());
    camera->orthographicSize = f.orthographicSize;
    platform::Transform& t = transform();
    const glm::vec3 p = t.LocalPosition();
    t.SetLocalPosition({f.position.x, f.position.y, p.z});
    // Keys and the gamepad steer with a virtual finger over the drawn joystick.
    platform::Input::SetVirtualStickArea(f.ringCentre, f.ringRadius);
}
