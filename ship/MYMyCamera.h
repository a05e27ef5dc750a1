#pragma once
// The follow camera of the tunnel view: it trails the ship 7 units behind, following part of
// its sideways and vertical offset, and when a run ends it backs away from the wreck for 0.7
// seconds of game time, then stands still until the next run. Before the first run, while
// the main menu's scenery is laid, it drifts slowly along the tunnel with a gentle sway.
// Its orientation is the scene's and never changes.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

class MYMyCamera : public platform::Component {
public:
    static constexpr float kBehind = 7.0f;
    static constexpr float kSideDivisor = 1.4f;
    static constexpr float kHeightDivisor = 1.5f;
    static constexpr float kPullBackSeconds = 0.7f;

    platform::Ref<platform::GameObject> target;
    platform::Ref<platform::GameObject> Gameplay;
    bool goBackBit = false;
    float goBackTimer = 0.0f;
    float goBackSpeed = 0.0f;
    // The drift behind the main menu: units per second along the tunnel, and the stretch
    // after which it starts over (one piece, so the restart is not seen).
    static constexpr float kDriftSpeed = 2.5f;
    static constexpr float kDriftStretch = 65.0f;

    static void Describe(platform::TypeBuilder<MYMyCamera>& t);

    // Follows the target during a run; pulls back or stands still after it.
    void Update() override;

private:
    void Drift();
    float driftTime_ = 0.0f;
};
