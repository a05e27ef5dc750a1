/*
 * Ties each analytics component class to the string name the type registry knows it by.
 */
#include "analytics/AnalyticsTypes.h"

#include "analytics/AnalyticsInit.h"
#include "analytics/AnalyticsManager.h"
#include "platform/scene/TypeRegistry.h"

void RegisterAnalyticsTypes(platform::TypeRegistry& registry) {
    registry.Register<AnalyticsManager>("AnalyticsManager");
    registry.Register<AnalyticsInit>("AnalyticsInit");
}
