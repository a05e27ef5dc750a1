/*
 * Plays a fixed steering drag on the hint object and keeps a text label under its rest spot
 * meanwhile. LeftRightPosition sets the rest place and clears the clock; the countdown then raises
 * startAnimating, and Update moves the object by elapsed time until it parks it. Rest coordinates
 * are kept in initialPosX and initialPosY, which both the snap back and the label placement read,
 * so placement has to come before playing.
 */
#include "session/MYTutorialAnm.h"

#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/screen/Screen.h"
#include "platform/ui/UiRect.h"
#include "platform/time/Time.h"
#include "session/MYMultiPlatForm.h"
#include "session/MYSpawnManager.h"

#include <algorithm>

platform::Ref<MYTutorialAnm> MYTutorialAnm::Instance;

void MYTutorialAnm::Describe(platform::TypeBuilder<MYTutorialAnm>& t) {
    t.Field("startAnimating", &MYTutorialAnm::startAnimating);
    t.Field("anmTimer", &MYTutorialAnm::anmTimer);
    t.Field("initialPosX", &MYTutorialAnm::initialPosX);
    t.Field("initialPosY", &MYTutorialAnm::initialPosY);
    t.Field("hintWords", &MYTutorialAnm::hintWords);
    t.Static("Instance", &MYTutorialAnm::Instance);
    t.Op("LeftRightPosition", &MYTutorialAnm::LeftRightPosition);
}

void MYTutorialAnm::Awake() {
    Instance = this;
}

// MyCountDown::Start calls this too, so it may run twice; the second call just repeats the
// placement.
void MYTutorialAnm::Start() {
    LeftRightPosition();
}

void MYTutorialAnm::LeftRightPosition() {
    anmTimer = 0.0f;
    startAnimating = false;
    platform::Transform& placement = transform();
    glm::vec3 p = placement.LocalPosition();
    p.y = kRestY;
    // The spot where the ship's SetJoyStick puts the joystick.
    const float side = static_cast<float>(MYMultiPlatForm::DeviceOffset) + kSideDistance;
    p.x = MYSpawnManager::controllerLeft ? -side : side;
    placement.SetLocalPosition(p);
    initialPosX = p.x;
    initialPosY = p.y;
}

// Runs before Update's early return, so the frame after the animation ends still gets to hide the
// label. Without a rect or camera the label is shown but not moved.
void MYTutorialAnm::PlaceWords() {
    platform::GameObject* words = hintWords.Get();
    if (words == nullptr) {
        return;
    }
    if (words->ActiveSelf() != startAnimating) {
        words->SetActive(startAnimating);
    }
    auto* rect = words->GetComponent<platform::UiRect>();
    platform::Camera* camera = platform::Camera::FindWithTag("ControllerCamera");
    if (!startAnimating || rect == nullptr || camera == nullptr) {
        return;
    }
    // The rest spot in the world: the hint's own place moved back to its rest position.
    const glm::vec3 local = transform().LocalPosition();
    // Subtracting the current local offset cancels the drag, so the words stand still while the
    // hint moves.
    const glm::vec3 rest = transform().Position() + glm::vec3(initialPosX - local.x,
                                                              initialPosY - local.y - kWordsBelow,
                                                              0.0f);
    const glm::vec3 pixel = camera->WorldToScreenPoint(rest);
    // Into the canvas's reference units, as the UI system lays the canvas out this frame.
    const platform::CanvasMetrics canvas = platform::CanvasMetrics::For(
        {platform::Screen::Width(), platform::Screen::Height()}, platform::Screen::SafeArea());
    const glm::vec2 at = (glm::vec2(pixel) - canvas.origin) / canvas.scale;
    const float width = canvas.referenceSize.x;
    const float half = rect->sizeDelta.x * 0.5f;
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
    // With width 800 and a 300 wide label, x stays within 182 to 618; at width 300 both bounds
    // become 182.
    const float x = std::clamp(at.x, kWordsMargin + half,
                               std::max(kWordsMargin + half, width - kWordsMargin - half));
    rect->anchoredPosition = glm::vec3(x, at.y, 0.0f);
}

void MYTutorialAnm::Update() {
    PlaceWords();
    if (!startAnimating) {
        return;
    }
    const float f = platform::Time::deltaTime();
    anmTimer += f;
    const float a = anmTimer;
    platform::Transform& placement = transform();
    glm::vec3 p = placement.LocalPosition();
    // At 70 units per second the drags come to about 42 left, 77 right, 35 diagonally, then 70 up.
    // Frame steps make these inexact, so the snap back assigns the rest position outright.
    if (a < 0.6f) {
        p.x -= kSpeed * f;
    } else if (a < 1.7f) {
        p.x += kSpeed * f;
    } else if (a < 2.2f) {
        p.x -= kSpeed * f;
        p.y -= kSpeed * f;
    } else if (a < 3.2f) {
        p.y += kSpeed * f;
    } else if (a < 3.4f) {
        // a short rest before the snap back
    } else if (a < kEnd) {
        p.x = initialPosX;
        p.y = initialPosY;
    } else {
        // Raising startAnimating again without LeftRightPosition would play the drags at the
        // parked height until the snap back.
        startAnimating = false;
        anmTimer = 0.0f;
        p.y = kParkedY; // out of view; x kept
    }
    placement.SetLocalPosition(p);
}
