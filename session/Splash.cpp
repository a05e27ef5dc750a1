/*
 * Loads the scene named "Game" when the component starts.
 */
#include "session/Splash.h"

#include "platform/scene/World.h"

void Splash::Start() {
    platform::LoadScene("Game");
}
