#pragma once
// The tutorial hint: an element in the plane of the on-screen joystick that shows the
// steering drag (left, right, diagonally down-left, up, snap back) and then parks out of
// view at y -5000 until LeftRightPosition places it again. While it plays, the words of
// `hintWords` (a label of the in-run display) stand under the hint's knob at its rest spot,
// so the picture also says what to do with a mouse or a keyboard.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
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
    // The label shown under the knob while the hint plays (scene); none: no words.
    platform::Ref<platform::GameObject> hintWords;
    // How far below the hint's centre the words' top edge sits, in joystick units: just
    // clear of the joystick's base ring (radius 40), which the hint sits on. The words keep a
    // margin from the screen's sides.
    static constexpr float kWordsBelow = 44.0f;
    static constexpr float kWordsMargin = 32.0f;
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

private:
    // Shows the words while the hint plays, under its rest spot on screen.
    void PlaceWords();
};
