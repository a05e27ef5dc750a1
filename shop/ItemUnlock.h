#pragma once
// One entry of the ship shop: its price, whether it may be flown and whether it is the
// highlighted one. Its lock marker is the child named "Lock", placed as the entry's first
// child; the shop removes it when the entry is bought.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <cstdint>

class ItemUnlock : public platform::Component {
public:
    int32_t id = 0; // set in the scene; nothing in the shop reads it
    int32_t costCoins = 0;
    bool statusUnlocked = false;
    bool statusSelected = false;

    static void Describe(platform::TypeBuilder<ItemUnlock>& t);

    // Destroys the entry's first child when the entry has a child named "Lock"; an entry
    // without one is left as it is.
    void HideLock();
};
