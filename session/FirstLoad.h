#pragma once
// A start-scene variant that keeps the loading screen up for 3 seconds of game time before
// the game scene "Game" replaces it. The wait is a delayed call, so it stands still while
// the time scale is 0.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class FirstLoad : public platform::Component {
public:
    static constexpr float kLoadingSeconds = 3.0f;

    static void Describe(platform::TypeBuilder<FirstLoad>& t);
    void Start() override;
    void HideLoading();
};
