#include "session/MYTutorialAnm.h"

#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "session/MYMultiPlatForm.h"
#include "session/MYSpawnManager.h"

platform::Ref<MYTutorialAnm> MYTutorialAnm::Instance;

void MYTutorialAnm::Describe(platform::TypeBuilder<MYTutorialAnm>& t) {
    t.Field("startAnimating", &MYTutorialAnm::startAnimating);
    t.Field("anmTimer", &MYTutorialAnm::anmTimer);
    t.Field("initialPosX", &MYTutorialAnm::initialPosX);
    t.Field("initialPosY", &MYTutorialAnm::initialPosY);
    t.Static("Instance", &MYTutorialAnm::Instance);
    t.Op("LeftRightPosition", &MYTutorialAnm::LeftRightPosition);
}

void MYTutorialAnm::Awake() {
    Instance = this;
}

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

void MYTutorialAnm::Update() {
    if (!startAnimating) {
        return;
    }
    const float f = platform::Time::deltaTime();
    anmTimer += f;
    const float a = anmTimer;
    platform::Transform& placement = transform();
    glm::vec3 p = placement.LocalPosition();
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
        startAnimating = false;
        anmTimer = 0.0f;
        p.y = kParkedY; // out of view; x kept
    }
    placement.SetLocalPosition(p);
}
