#pragma once
// A door group: an obstacle whose direct children are moving parts. At its start it picks one
// child at random and freezes all the others, so each copy of the obstacle moves a different
// single part.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class MYObsticleRandomDoor : public platform::Component {
public:
    static void Describe(platform::TypeBuilder<MYObsticleRandomDoor>& t);

    // One uniform draw over the direct children; the drawn one moves, the others freeze.
    void Start() override;
};
