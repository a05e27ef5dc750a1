#pragma once
// The tutorial hint: an element in the plane of the on-screen joystick that shows the
// steering drag (left, right, diagonally down-left, up, snap back) and then parks out of
// view at y -5000 until LeftRightPosition places it again.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class MYTutorialAnm : public platform::Component {
public:
    static constexpr float kRestY = -50.0f;
    static constexpr float kSideDistance = 85.0f; // added to DeviceOffset
    static constexpr float kParkedY = -5000.0f;
    static constexpr float kSpeed = 70.0f; // units per second of every drag
    static constexpr float kEnd = 3.7f;

    bool startAnimating = false;
    float anmTimer = 0.0f;
    float initialPosX = 0.0f;
    float initialPosY = 0.0f;
    // Process-wide: the hint of the scene, set when it is first initialised.
    static platform::Ref<MYTutorialAnm> Instance;

    // Fields, Instance and LeftRightPosition under their scene names.
    static void Describe(platform::TypeBuilder<MYTutorialAnm>& t);

    // Publishes this hint as Instance.
    void Awake() override;
    // Places the hint on the joystick's side.
    void Start() override;
    // Plays the animation while it runs.
    void Update() override;

    // Puts the hint at the joystick's rest spot (the side by MYSpawnManager::controllerLeft)
    // and stops a running animation; the rest position is kept for the snap back.
    void LeftRightPosition();
};
