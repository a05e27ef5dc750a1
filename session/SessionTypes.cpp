#include "session/SessionTypes.h"

#include "platform/scene/TypeRegistry.h"
#include "session/FirstLoad.h"
#include "session/Splash.h"

void RegisterSessionTypes(platform::TypeRegistry& registry) {
    registry.Register<Splash>("Splash");
    registry.Register<FirstLoad>("FirstLoad");
}
