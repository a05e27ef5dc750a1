#include "session/MYMultiPlatForm.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/screen/Screen.h"

#include <algorithm>
#include <cstdint>

int32_t MYMultiPlatForm::DeviceOffset = 0;

void MYMultiPlatForm::Describe(platform::TypeBuilder<MYMultiPlatForm>& t) {
    t.Field("PositionOffset", &MYMultiPlatForm::PositionOffset);
    t.Field("rightside", &MYMultiPlatForm::rightside);
    t.Field("center", &MYMultiPlatForm::center);
    t.Static("DeviceOffset", &MYMultiPlatForm::DeviceOffset);
}

float MYMultiPlatForm::AspectOffset(int width, int height) {
    if (height <= 0) {
        // A window minimised to nothing reports no height; an infinite offset would throw
        // every element off screen, so the 4:3 layout stands.
        platform::Log::Warning("MYMultiPlatForm: the screen reports no height; no aspect offset");
        return 0.0f;
    }
    return static_cast<float>(width) / static_cast<float>(height) * 100.0f - 133.0f;
}

void MYMultiPlatForm::Start() {
    sceneOffset_ = PositionOffset;
    Apply(platform::Screen::Width(), platform::Screen::Height());
}

void MYMultiPlatForm::Update() {
    const glm::ivec2 size(platform::Screen::Width(), platform::Screen::Height());
    if (size != appliedSize_) {
        Apply(size.x, size.y);
    }
}

void MYMultiPlatForm::Apply(int width, int height) {
    appliedSize_ = {width, height};
    const float a = AspectOffset(width, height);
    PositionOffset = sceneOffset_;
    PositionOffset.x += a;
    // Truncation toward zero, within the int range: an absurdly wide screen must not wrap
    // the offset round to the other side.
    DeviceOffset = static_cast<int32_t>(
        std::clamp(static_cast<double>(a), double{INT32_MIN}, double{INT32_MAX}));
    if (!rightside) {
        PositionOffset.x = -PositionOffset.x;
    }
    platform::Transform& t = transform();
    if (center) {
        glm::vec3 scale = t.LocalScale();
        scale.x += (a + 40.0f) - appliedStretch_;
        appliedStretch_ = a + 40.0f;
        t.SetLocalScale(scale);
    } else {
        t.SetLocalPosition(t.LocalPosition() + PositionOffset - appliedMove_);
        appliedMove_ = PositionOffset;
    }
}
