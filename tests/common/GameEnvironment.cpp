/*
 * Points the process-wide settings, audio and input at one object's members and resets the static
 * session values, so a test does not inherit them from the one before. Two such objects must not
 * overlap: destroying either clears the pointers instead of putting the other's back.
 */
#include "common/GameEnvironment.h"

#include "app/Runtime.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/random/Random.h"
#include "platform/settings/Settings.h"
#include "session/MYSpawnManager.h"
#include "session/ReducedMotion.h"

namespace testing_support {

GameEnvironment::GameEnvironment(uint64_t seed) {
    RegisterAllTypes();
    platform::Settings::SetCurrent(&store);
    platform::Audio::SetCurrent(&audio);
    platform::Input::SetBackend(&input);
    MYSpawnManager::player.Reset();
    MYSpawnManager::currScoreInt = 0;
    ReducedMotion::on = false;
    // The player's volumes are process-wide: a test starts at full volume.
    platform::AudioSource::SetGroupVolume(platform::SoundGroup::Music, 1.0f);
    platform::AudioSource::SetGroupVolume(platform::SoundGroup::Sound, 1.0f);
    platform::Random::Shared().Seed(seed);
}

GameEnvironment::~GameEnvironment() {
    MYSpawnManager::player.Reset();
    MYSpawnManager::currScoreInt = 0;
    // Members are destroyed after this body, so the process-wide pointers are cleared while the
    // objects they name still exist.
    platform::Input::SetBackend(nullptr);
    platform::Audio::SetCurrent(nullptr);
    platform::Settings::SetCurrent(nullptr);
}

} // namespace testing_support
