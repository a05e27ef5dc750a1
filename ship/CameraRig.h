#pragma once
// The view the follow camera renders. It sits on a child of the follow camera's object, which
// keeps the follow rule (MYMyCamera) untouched: the view stands `height` units above that
// point and looks `pitch` degrees down, so the ship sits below the tunnel's vanishing point
// and the far centre stays in sight. On top of that rest pose, and only in what is drawn,
// come a field of view that widens a little with the ship's speed and a short shake after a
// crash. With "Reduced motion" on, neither: the view keeps its rest pose and field of view.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

class MYPlayerScript;

class CameraRig : public platform::Component {
public:
    float height = 1.2f;
    float pitch = 4.0f;
    // The ship whose speed widens the view (carries MYPlayerScript).
    platform::Ref<platform::GameObject> ship;
    float fieldOfView = 60.0f;
    // Degrees added at the top speed, reached smoothly from the run's start speed.
    float fastWidening = 6.0f;
    float shakeSeconds = 0.35f;
    float shakeDistance = 0.22f; // units, at the start of a shake
    float shakeRoll = 1.5f;      // degrees, at the start of a shake

    static void Describe(platform::TypeBuilder<CameraRig>& t);

    // Starts a shake from full strength (nothing with "Reduced motion" on).
    void Shake();
    bool Shaking() const { return shakeLeft_ > 0.0f; }

    // The field of view for a speed value: `fieldOfView` at the run's start speed and below,
    // `fieldOfView` + `fastWidening` at the top speed, eased in between.
    float FieldOfViewFor(float speed) const;

    void Start() override;
    // After the follow camera has moved (Update): the rest pose, widening and shake.
    void LateUpdate() override;

private:
    platform::Ref<MYPlayerScript> script_;
    float shakeLeft_ = 0.0f;
    float shakeClock_ = 0.0f;
};
