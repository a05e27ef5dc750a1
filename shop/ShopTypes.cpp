/*
 * Puts the shop entry and the shop's manager into the given registry under their class names.
 */
#include "shop/ShopTypes.h"

#include "platform/scene/TypeRegistry.h"
#include "shop/ItemUnlock.h"
#include "shop/UnlockManager.h"

void RegisterShopTypes(platform::TypeRegistry& registry) {
    registry.Register<ItemUnlock>("ItemUnlock");
    registry.Register<UnlockManager>("UnlockManager");
}
