#pragma once
// Speed streaks: thin light lines along the tunnel walls that the ship flies past. Their
// length and brightness grow with the ship's `speed`, from faint dashes at the run's start
// speed to long bright lines at the top speed, so even a still frame tells how fast the ship
// goes. They stand still in the world and are moved ahead of the view once passed; they show
// only while the ship moves forward, and never with "Reduced motion" on. Visual only: their
// places come from their own seeded sequence, never from the game's random source.

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/FieldTypes.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

#include <vector>

class MYPlayerScript;

class SpeedStreaks : public platform::Component {
public:
    platform::Ref<platform::GameObject> ship; // carries MYPlayerScript and its Rigidbody
    platform::Ref<platform::Camera> view;     // the camera whose fog the faint streaks take
    int32_t count = 28;
    float radius = 8.1f;  // from the tunnel's axis: just inside the walls and ribs
    float depth = 110.0f; // how far ahead of the view they spread
    float shortest = 1.0f;
    float longest = 16.0f;
    float thickness = 0.05f;
    platform::Color color{0.75f, 0.96f, 1.0f, 1.0f};

    static void Describe(platform::TypeBuilder<SpeedStreaks>& t);

    // 0 at the run's start speed and below, 1 at the top speed, eased in between.
    static float Strength(float speed);
    // The streaks as they are now (for tests): shown or not, and length.
    bool Shown() const { return shown_; }
    float Length() const { return length_; }

    void Start() override;
    void LateUpdate() override;

private:
    void Show(bool shown);
    // Where a streak at z goes so that it lies ahead of the view, within one spread of it.
    float WrapAhead(float z, float eyeZ) const;

    platform::Ref<MYPlayerScript> script_;
    std::vector<platform::GameObject*> streaks_;
    platform::MeshRenderer* leader_ = nullptr;
    bool shown_ = true; // until the first frame decides
    float length_ = 0.0f;
};
