#pragma once
// What a crash looks like, beyond what the crash rules do: at the moment of a deadly contact
// (the first crash of a run, which opens the continue offer, and the game over) a white-orange
// flash over the whole screen that fades within `flashSeconds`, and a short shake of the
// rendered view. The first crash also bursts a copy of the ship's crash effect, so that it is
// seen as a crash although the ship survives it; the game over creates its own. With
// "Reduced motion" on, neither flash nor shake. Visual only: it reads the ship and the
// session controller and changes neither.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/UiImage.h"

class CameraRig;
class MYPlayerScript;
class MYSpawnManager;

class CrashFeel : public platform::Component {
public:
    platform::Ref<platform::GameObject> ship;         // carries MYPlayerScript
    platform::Ref<platform::GameObject> spawnManager; // carries MYSpawnManager
    platform::Ref<platform::UiImage> flash;            // a full-screen image on a top canvas
    platform::Ref<CameraRig> rig;
    float flashSeconds = 0.15f;
    float flashAlpha = 0.85f;

    static void Describe(platform::TypeBuilder<CrashFeel>& t);

    void Start() override;
    void Update() override;

    // Flash and shake now (what a crash does).
    void Crash();
    bool Flashing() const { return flashLeft_ > 0.0f; }

private:
    void ShowFlash();

    platform::Ref<MYPlayerScript> script_;
    platform::Ref<MYSpawnManager> manager_;
    bool wasArmed_ = true;
    bool wasOver_ = false;
    float flashLeft_ = 0.0f;
};
