/*
 * Pairs each component class with the text name the registry knows it by; these equal the class
 * names, and renaming one breaks lookups that use the old text.
 */
#include "social/SocialTypes.h"

#include "platform/scene/TypeRegistry.h"
#include "social/Facebookmanager.h"
#include "social/GamePlayGlobal.h"
#include "social/MYFacebookmanager.h"
#include "social/PlayerScreenshot.h"
#include "social/QHighScore.h"

void RegisterSocialTypes(platform::TypeRegistry& registry) {
    registry.Register<QHighScore>("QHighScore");
    registry.Register<GamePlayGlobal>("GamePlayGlobal");
    registry.Register<Facebookmanager>("Facebookmanager");
    registry.Register<MYFacebookmanager>("MYFacebookmanager");
    registry.Register<PlayerScreenshot>("PlayerScreenshot");
}
