/*
 * Binds each session component class to a text name in the registry its caller passes in, one call
 * per class, and keeps no state of its own.
 */
#include "session/SessionTypes.h"

#include "platform/scene/TypeRegistry.h"
#include "session/CanvasCamera.h"
#include "session/FirstLoad.h"
#include "session/MYBestRing.h"
#include "session/MYDailyTunnel.h"
#include "session/MYFPS.h"
#include "session/MYMultiPlatForm.h"
#include "session/MYScreenHeightAdjustment.h"
#include "session/MYSpawnManager.h"
#include "session/MYTutorialAnm.h"
#include "session/MyCountDown.h"
#include "session/SmoothEdges.h"
#include "session/ReducedMotion.h"
#include "session/Splash.h"
#include "session/TunnelFog.h"

void RegisterSessionTypes(platform::TypeRegistry& registry) {
    // The compiler does not compare the string with the class, so renaming a class leaves its
    // registered name unchanged until the string is edited too.
    registry.Register<Splash>("Splash");
    registry.Register<FirstLoad>("FirstLoad");
    registry.Register<MYMultiPlatForm>("MYMultiPlatForm");
    registry.Register<MYScreenHeightAdjustment>("MYScreenHeightAdjustment");
    registry.Register<MYFPS>("MYFPS");
    registry.Register<MYSpawnManager>("MYSpawnManager");
    // Spelled with a lower-case y, as the class is, unlike the MY names around it.
    registry.Register<MyCountDown>("MyCountDown");
    registry.Register<MYTutorialAnm>("MYTutorialAnm");
    registry.Register<TunnelFog>("TunnelFog");
    registry.Register<SmoothEdges>("SmoothEdges");
    registry.Register<ReducedMotion>("ReducedMotion");
    registry.Register<CanvasCamera>("CanvasCamera");
    registry.Register<MYDailyTunnel>("MYDailyTunnel");
    registry.Register<MYBestRing>("MYBestRing");
}
