#pragma once
// The player ship, on the object "Player": forward flight with a speed that ramps up over a
// run, steering by the touch joystick inside the tunnel's cross-section, the banking
// animation, the slow-down power-up, the distance score, the crash with its one continue
// offer per run, and the game-over sequence. It also dresses the ship object with the
// chosen ship model and holds two hand-over flags for the tunnel streaming.
//
// The same object carries a Rigidbody, a SphereCollider and the run countdown MyCountDown.
// Every step runs on the main thread: the fixed step, the contact callbacks, the two routines
// and the delayed calls.

#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"
#include "platform/scene/FieldTypes.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Routine.h"

#include <cstdint>

namespace platform {
class AudioSource;
class Text;
class UiImage;
} // namespace platform

class MYSpawnManager;
class MyCountDown;

class MYPlayerScript : public platform::Component {
public:
    // Input methods; only JOYSTIC_II has an input path (the touch joystick, which the
    // desktop's keys and gamepad drive through a virtual finger).
    enum class SR_Controller : int32_t {
        KEYBOARD = 0,
        MOUSE = 1,
        TOUCH = 2,
        TILT = 3,
        JOYSTIC_I = 4,
        JOYSTIC_II = 5
    };
    // Horizontal and vertical intent of the force model.
    enum class direction : int32_t { STRAIGHT = 0, LEFT = 1, RIGHT = 2 };
    enum class accleration : int32_t { NONE = 0, UP = 1, DOWN = 2 };

    // Tunnel and tuning values the rest of the game relies on.
    static constexpr float kTunnelHalfWidth = 6.0f;
    static constexpr float kHiddenY = -100.0f;
    static constexpr float kRayLength = 100000.0f;
    static constexpr float kSpeedCap = 6000.0f;
    static constexpr float kSlowDownFloor = 1500.0f;
    static constexpr float kSlowDownSeconds = 6.0f;
    static constexpr float kRunStartSpeed = 300.0f;
    static constexpr int kDeadlyLayer = 15;
    static constexpr int kPowerUpLayer = 14;

    // The single ship component, set when it is created.
    static platform::Ref<MYPlayerScript> Instance;

    // Hand-over flags for the tunnel streaming.
    bool spawn = false;
    int32_t currTheme = 0;

    // Flight and controls.
    SR_Controller currentController = SR_Controller::JOYSTIC_II;
    direction currDir = direction::STRAIGHT;
    accleration currAcc = accleration::NONE;
    float verticalSpeed = 500.0f;
    float horizontalSpeed = 50.0f;
    float xAngle = 20.0f;
    float zAngle = 180.0f;
    // Reserved for a tilt input path; nothing reads it yet.
    float tiltCenterY = 50.0f;
    platform::Ref<platform::GameObject> joyStickTransform;
    platform::Ref<platform::GameObject> joyStickTop;
    float TargetX = 0.0f;
    float TargetY = 0.0f;
    float unitstomoveX = 0.0f;
    float unitstomoveY = 0.0f;
    platform::Ref<platform::GameObject> spawnManager;

    // Speed, slow-down power-up.
    float speed = 150.0f;
    float speedIncrement = 0.0f;
    float initialSpeed = 0.0f;
    bool slowDown = false;
    float slowDownTimer = 0.0f;
    platform::Ref<platform::AudioSource> PowerUPSFX;

    // Crash, continue offer and game over.
    bool IsRewarded = true;
    bool IsCollisionOneTime = true;
    // The contact of the last crash; its object gives the crash effect's z.
    platform::Collision _collision;
    platform::Ref<platform::GameObject> destroyableObsticle;
    platform::Ref<platform::GameObject> rewardAdsObject;
    platform::Ref<platform::UiImage> roundImage;
    platform::RoutineHandle lastRoutine;
    platform::Ref<platform::Text> timerText;
    platform::Ref<platform::GameObject> timerParent;
    platform::Ref<platform::Rigidbody> _rigidbody;
    platform::Ref<platform::AudioSource> CrashSFX;
    platform::TemplateRef crashParticle;
    platform::Ref<platform::GameObject> cam;

    // Ship models.
    platform::TemplateRef Ship0;
    platform::TemplateRef Ship1;
    platform::TemplateRef Ship2;
    platform::TemplateRef Ship3;
    platform::TemplateRef Ship4;
    platform::TemplateRef Ship5;
    platform::TemplateRef Ship6;
    platform::TemplateRef Ship7;
    platform::Ref<platform::GameObject> currentShipModel;

    static void Describe(platform::TypeBuilder<MYPlayerScript>& t);

    // Sets Instance; takes the object's own body and sphere collider when the scene names
    // none.
    void Awake() override;
    // Speed stage, freeze check, steering, bounds, banking, forward velocity.
    void FixedUpdate() override;
    // A crash: a deadly object (tag "MyFinish", layer 15) while the run is going.
    void OnCollisionEnter(const platform::Collision& collision) override;
    // The slow-down power-up: a trigger on layer 14.
    void OnTriggerEnter(platform::Collider& other) override;

    // Puts the joystick graphics at rest on the configured side, lets the ship drift back
    // toward the tunnel axis and tells the input layer where the joystick is on screen.
    void SetJoyStick();
    // The offer's watch control: asks the ads controller for a rewarded video.
    void OnRewardAdsClick();
    // A rewarded video paid out: the offer closes and the run resumes after 4 seconds.
    void OnVideoAdsClick();
    // Ends the run: crash effect, model removed, music switched, camera pull-back, scores.
    void OnGameOver();
    // Starts the menu music when music is on; called 2 seconds after a game over.
    void PlayMenuMusic();
    // Puts the in-run music back to full volume after a power-up's duck.
    void GameVolumeNormal();
    // Run start: speed values back to their start, and the crash state of a run that was
    // left early cleared (see the source).
    void Restart();
    // Builds ship model `id` (0..7) under the ship object with its tilt and scale; any
    // other id re-dresses the model already held.
    void SetShip(int id);

    // The continue offer: the timer bar empties over about 10 seconds, then the run ends.
    platform::Routine rewardAdsInumurator();
    // The resume countdown "4" ... "0" after a rewarded video.
    platform::Routine changeMaterialBody();

    // The object a continue removes for a hit on `hit`: by part name its parent, its
    // grandparent, or the object itself.
    static platform::GameObject* RemovalTarget(platform::GameObject& hit);
    // The score's distance: z to the nearest whole number, halves to the even neighbour.
    static int32_t RoundedDistance(float z);
    // The speed increment of the band that distance `r` falls in for that game mode.
    static float SpeedIncrementFor(int32_t gameMode, int32_t r);

private:
    MYSpawnManager* Manager() const;
    MyCountDown* CountDown() const;
    platform::AudioSource* GameMusic() const;
    void SpeedStage(float dt);
    // False when the touch ended the step early.
    bool TouchSteering();
    void RollAnimation(float dt);
    void PitchAnimation(float dt);
    void ForceModel(float dt);
    void TellInputWhereTheStickIs();
    void SetSphereCollider(bool on);
    void StopOffer();

    platform::Ref<platform::SphereCollider> sphere_;
    // The crash object's z when it was hit, for a crash effect after it is gone.
    float collisionZ_ = 0.0f;
    // The in-run music's volume before a power-up lowered it, while lowered.
    float musicVolumeBefore_ = 1.0f;
    bool musicLowered_ = false;
    platform::Ref<platform::GameObject> collisionObject_;
    platform::RoutineHandle resumeRoutine_;
};
