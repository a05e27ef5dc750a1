/*
 * Start schedules HideLoading by its registered name, and that call loads the game scene.
 */
#include "session/FirstLoad.h"

#include "platform/scene/World.h"

void FirstLoad::Describe(platform::TypeBuilder<FirstLoad>& t) {
    t.Op("HideLoading", &FirstLoad::HideLoading);
}

void FirstLoad::Start() {
    Invoke("HideLoading", kLoadingSeconds);
}

void FirstLoad::HideLoading() {
    platform::LoadScene("Game");
}
