/*
 * Describes a shop entry's fields and its lock removal to the type system by name.
 */
#include "shop/ItemUnlock.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

void ItemUnlock::Describe(platform::TypeBuilder<ItemUnlock>& t) {
    t.Field("id", &ItemUnlock::id);
    t.Field("costCoins", &ItemUnlock::costCoins);
    t.Field("statusUnlocked", &ItemUnlock::statusUnlocked);
    t.Field("statusSelected", &ItemUnlock::statusSelected);
    t.Op("HideLock", &ItemUnlock::HideLock);
}

// The child named "Lock" only decides whether anything happens; what goes is child 0, so keep the
// marker ahead of its siblings.
void ItemUnlock::HideLock() {
    platform::Transform& own = transform();
    if (own.FindChild("Lock") == nullptr || own.ChildCount() == 0) {
        return;
    }
    platform::Destroy(&own.GetChild(0)->gameObject());
}
