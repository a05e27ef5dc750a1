/*
 * Hands each promo component class to the registry under a string name, and those names have to
 * stay equal to whatever looks the types up.
 */
#include "promo/PromoTypes.h"

#include "platform/scene/TypeRegistry.h"
#include "promo/GoogleMobileAdsDemoScript.h"
#include "promo/MarketingScript.h"
#include "promo/VersionInfo.h"
#include "promo/qAddsReader.h"

void RegisterPromoTypes(platform::TypeRegistry& registry) {
    registry.Register<GoogleMobileAdsDemoScript>("GoogleMobileAdsDemoScript");
    registry.Register<MarketingScript>("MarketingScript");
    registry.Register<VersionInfo>("VersionInfo");
    registry.Register<qAddsReader>("qAddsReader");
}
