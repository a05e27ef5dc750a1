#pragma once
// Registers the ads controller, the rate-us and poster component, the update dialog and the
// ad placement hook.

namespace platform {
class TypeRegistry;
}

void RegisterPromoTypes(platform::TypeRegistry& registry);
