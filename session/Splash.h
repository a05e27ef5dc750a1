#pragma once
// Sits in the start scene and hands over to the game scene "Game" as soon as it starts.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class Splash : public platform::Component {
public:
    void Start() override;
};
