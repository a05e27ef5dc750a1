#include "ship/MYDeathBhindPlayer.h"

#include "platform/scene/World.h"
#include "session/MYSpawnManager.h"

// Gone in the first frame in which the ship's z is beyond the object's.
void MYDeathBhindPlayer::Update() {
    platform::GameObject* ship = MYSpawnManager::player.Get();
    if (ship == nullptr) {
        return;
    }
    if (transform().Position().z < ship->transform().Position().z) {
        platform::Destroy(&gameObject());
    }
}
