#include "session/CanvasCamera.h"

#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/UiRect.h"

CanvasCamera::Framing CanvasCamera::FramingFor(glm::ivec2 screen,
                                               const platform::SafeInsets& insets) {
    const platform::CanvasMetrics m = platform::CanvasMetrics::For(screen, insets);
    const glm::vec2 pixels(m.screen);
    Framing f;
    // The canvas's height in reference units, stretched to the whole screen's height; exact
    // (384) on a landscape screen without insets.
    f.orthographicSize = 0.5f * m.referenceSize.y * (pixels.y / m.size.y);
    // The camera looks at the screen's centre; moved from the canvas's centre by as much as
    // the screen's centre lies from it, it puts the stage's origin on the canvas's centre.
    f.shift = (pixels * 0.5f - (m.origin + m.size * 0.5f)) / m.scale;
    return f;
}

void CanvasCamera::Start() {
    scenePosition_ = transform().LocalPosition();
    if (gameObject().GetComponent<platform::Camera>() == nullptr) {
        platform::Log::Warning("CanvasCamera on " + gameObject().Name() +
                               ": no camera to frame; nothing is done");
    }
    Apply();
}

void CanvasCamera::LateUpdate() {
    Apply();
}

void CanvasCamera::Apply() {
    auto* camera = gameObject().GetComponent<platform::Camera>();
    if (camera == nullptr) {
        return;
    }
    const Framing f = FramingFor({platform::Screen::Width(), platform::Screen::Height()},
                                 platform::Screen::SafeArea());
    camera->orthographicSize = f.orthographicSize;
    transform().SetLocalPosition(scenePosition_ + glm::vec3(f.shift, 0.0f));
}
