#pragma once
// Registers the analytics components with the type registry; app/ calls it at start-up.

namespace platform {
class TypeRegistry;
}

void RegisterAnalyticsTypes(platform::TypeRegistry& registry);
