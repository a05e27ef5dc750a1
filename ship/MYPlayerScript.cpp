#include "ship/MYPlayerScript.h"

#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "promo/GoogleMobileAdsDemoScript.h"
#include "session/MYMultiPlatForm.h"
#include "session/MYScreenHeightAdjustment.h"
#include "session/MYSpawnManager.h"
#include "session/MyCountDown.h"
#include "ship/MYMyCamera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

using platform::GameObject;
using platform::Time;

platform::Ref<MYPlayerScript> MYPlayerScript::Instance;

namespace {

constexpr const char* kControllerCameraTag = "ControllerCamera";
constexpr const char* kDeadlyTag = "MyFinish";

// Joystick geometry, in the world units of the controller camera's view.
constexpr float kStickRestOffset = 85.0f;
constexpr float kStickRestY = -50.0f;
constexpr float kKnobReachX = 40.0f;
constexpr float kKnobTopY = -20.0f;
constexpr float kKnobBottomY = -92.0f;
constexpr float kStickReachY = 25.0f;
constexpr float kTouchTopY = 30.0f;
constexpr float kLeftSideMaxX = 50.0f;
// Each step the ship closes this share of the gap to its steering target.
constexpr float kApproach = 0.125f;
// Without a finger the ship drifts back toward the axis until it is this close.
constexpr float kDriftDeadZone = 0.5f;
constexpr float kDriftRate = 5.0f;
constexpr float kMoveThreshold = 0.1f;

// Obstacle parts whose continue removes their parent, and those that remove their
// grandparent; any other part removes itself.
constexpr std::array<std::string_view, 6> kParentParts{"T1O0", "T1O3", "T2O0",
                                                       "T3O2", "T3O4", "T3O5"};
constexpr std::array<std::string_view, 13> kGrandparentParts{"T1O1", "T1O2", "T1O4", "T1O5", "T2O1",
                                                             "T2O2", "T2O3", "T2O4", "T3O0", "T3O1",
                                                             "T3O3", "T3O6", "T3O7"};

bool Contains(const auto& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct ShipDress {
    float tilt;
    float scale;
};
// Tilt about x and uniform scale of ship models 0..7; the last entry serves any other id.
constexpr std::array<ShipDress, 9> kShipDress{{{0.0f, 1.0f},
                                               {270.0f, 5.0f},
                                               {270.0f, 5.0f},
                                               {280.0f, 7.0f},
                                               {270.0f, 5.0f},
                                               {275.0f, 6.0f},
                                               {275.0f, 7.0f},
                                               {280.0f, 5.0f},
                                               {270.0f, 5.0f}}};

void SetEuler(platform::Transform& t, float pitch, float yaw, float roll) {
    t.SetEulerAngles({pitch, yaw, roll});
}

float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}

} // namespace

void MYPlayerScript::Describe(platform::TypeBuilder<MYPlayerScript>& t) {
    t.Static("Instance", &MYPlayerScript::Instance);
    t.Field("spawn", &MYPlayerScript::spawn);
    t.Field("currTheme", &MYPlayerScript::currTheme);
    t.Field("currentController", &MYPlayerScript::currentController);
    t.Field("currDir", &MYPlayerScript::currDir);
    t.Field("currAcc", &MYPlayerScript::currAcc);
    t.Field("verticalSpeed", &MYPlayerScript::verticalSpeed);
    t.Field("horizontalSpeed", &MYPlayerScript::horizontalSpeed);
    t.Field("xAngle", &MYPlayerScript::xAngle);
    t.Field("zAngle", &MYPlayerScript::zAngle);
    t.Field("tiltCenterY", &MYPlayerScript::tiltCenterY);
    t.Field("joyStickTransform", &MYPlayerScript::joyStickTransform);
    t.Field("joyStickTop", &MYPlayerScript::joyStickTop);
    t.Field("TargetX", &MYPlayerScript::TargetX);
    t.Field("TargetY", &MYPlayerScript::TargetY);
    t.Field("unitstomoveX", &MYPlayerScript::unitstomoveX);
    t.Field("unitstomoveY", &MYPlayerScript::unitstomoveY);
    t.Field("spawnManager", &MYPlayerScript::spawnManager);
    t.Field("speed", &MYPlayerScript::speed);
    t.Field("speedIncrement", &MYPlayerScript::speedIncrement);
    t.Field("initialSpeed", &MYPlayerScript::initialSpeed);
    t.Field("slowDown", &MYPlayerScript::slowDown);
    t.Field("slowDownTimer", &MYPlayerScript::slowDownTimer);
    t.Field("PowerUPSFX", &MYPlayerScript::PowerUPSFX);
    t.Field("IsRewarded", &MYPlayerScript::IsRewarded);
    t.Field("IsCollisionOneTime", &MYPlayerScript::IsCollisionOneTime);
    t.Field("destroyableObsticle", &MYPlayerScript::destroyableObsticle);
    t.Field("rewardAdsObject", &MYPlayerScript::rewardAdsObject);
    t.Field("roundImage", &MYPlayerScript::roundImage);
    t.Field("timerText", &MYPlayerScript::timerText);
    t.Field("timerParent", &MYPlayerScript::timerParent);
    t.Field("_rigidbody", &MYPlayerScript::_rigidbody);
    t.Field("CrashSFX", &MYPlayerScript::CrashSFX);
    t.Field("crashParticle", &MYPlayerScript::crashParticle);
    t.Field("cam", &MYPlayerScript::cam);
    t.Field("Ship0", &MYPlayerScript::Ship0);
    t.Field("Ship1", &MYPlayerScript::Ship1);
    t.Field("Ship2", &MYPlayerScript::Ship2);
    t.Field("Ship3", &MYPlayerScript::Ship3);
    t.Field("Ship4", &MYPlayerScript::Ship4);
    t.Field("Ship5", &MYPlayerScript::Ship5);
    t.Field("Ship6", &MYPlayerScript::Ship6);
    t.Field("Ship7", &MYPlayerScript::Ship7);
    t.Field("currentShipModel", &MYPlayerScript::currentShipModel);
    t.Op("SetJoyStick", &MYPlayerScript::SetJoyStick);
    t.Op("OnRewardAdsClick", &MYPlayerScript::OnRewardAdsClick);
    t.Op("OnVideoAdsClick", &MYPlayerScript::OnVideoAdsClick);
    t.Op("OnGameOver", &MYPlayerScript::OnGameOver);
    t.Op("PlayMenuMusic", &MYPlayerScript::PlayMenuMusic);
    t.Op("GameVolumeNormal", &MYPlayerScript::GameVolumeNormal);
    t.Op("Restart", &MYPlayerScript::Restart);
    t.Op("SetShip", &MYPlayerScript::SetShip);
}

// The single instance is the component created last, as the ads controller expects one per
// scene. The body and collider default to the object's own; missing scene references are
// reported once here rather than every step.
void MYPlayerScript::Awake() {
    Instance = this;
    if (_rigidbody == nullptr) {
        _rigidbody = gameObject().GetComponent<platform::Rigidbody>();
    }
    sphere_ = gameObject().GetComponent<platform::SphereCollider>();
    if (_rigidbody == nullptr) {
        platform::Log::Warning("MYPlayerScript: the ship object \"" + gameObject().Name() +
                               "\" has no Rigidbody; it will not move forward");
    }
    if (spawnManager == nullptr) {
        platform::Log::Warning("MYPlayerScript: spawnManager is not set; the ship scores as in "
                               "Survival and a game over stores no score");
    }
    if (currentController == SR_Controller::JOYSTIC_II &&
        (joyStickTransform == nullptr || joyStickTop == nullptr)) {
        platform::Log::Warning("MYPlayerScript: joyStickTransform or joyStickTop is not set; "
                               "the touch joystick cannot steer");
    }
}

MYSpawnManager* MYPlayerScript::Manager() const {
    GameObject* holder = spawnManager.Get();
    return holder != nullptr ? holder->GetComponent<MYSpawnManager>() : nullptr;
}

MyCountDown* MYPlayerScript::CountDown() const {
    return gameObject().GetComponent<MyCountDown>();
}

platform::AudioSource* MYPlayerScript::GameMusic() const {
    MyCountDown* countDown = CountDown();
    return countDown != nullptr ? countDown->GameMusic.Get() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Fixed step

// Speed stage first (it runs while frozen too), then the freeze check, steering, bounds,
// banking and the forward velocity, in that order.
void MYPlayerScript::FixedUpdate() {
    const float dt = Time::deltaTime();
    SpeedStage(dt);

    MYSpawnManager* manager = Manager();
    const bool gameOver = manager != nullptr && manager->gameOver;
    MyCountDown* countDown = CountDown();
    const bool counting = countDown != nullptr && countDown->countDown;
    platform::Rigidbody* body = _rigidbody.Get();
    platform::Transform& t = transform();
    if (gameOver || counting || !IsCollisionOneTime) {
        if (body != nullptr) {
            const glm::vec3 v = body->velocity();
            body->SetVelocity({v.x, v.y, 0.0f});
        }
        if (gameOver) {
            const glm::vec3 p = t.Position();
            t.SetPosition({p.x, kHiddenY, p.z});
        }
        return;
    }

    currDir = direction::STRAIGHT;
    currAcc = accleration::NONE;
    if (currentController == SR_Controller::JOYSTIC_II && !TouchSteering()) {
        return;
    }

    glm::vec3 p = t.Position();
    p.x = Clamp(p.x, -kTunnelHalfWidth, kTunnelHalfWidth);
    p.y = Clamp(p.y, -kTunnelHalfWidth, kTunnelHalfWidth);
    t.SetPosition(p);

    RollAnimation(dt);
    PitchAnimation(dt);
    if (currentController != SR_Controller::JOYSTIC_II) {
        ForceModel(dt);
    }
    const glm::vec3 e = t.EulerAngles();
    SetEuler(t, e.x, 180.0f, e.z);
    if (body != nullptr) {
        const glm::vec3 v = body->velocity();
        body->SetVelocity({v.x, v.y, speed * dt});
    }
}

// The ramp by distance and mode, the slow-down hold and its recovery, the score and the cap.
void MYPlayerScript::SpeedStage(float dt) {
    speed = speed + speedIncrement * dt;
    if (slowDown) {
        slowDownTimer = slowDownTimer - dt;
        speed = std::max(speed / 3.0f, kSlowDownFloor);
        if (slowDownTimer <= 0.0f) {
            slowDownTimer = kSlowDownSeconds;
            slowDown = false;
        }
    } else if (speed < initialSpeed) {
        speed = speed + initialSpeed / 70.0f;
    }

    MYSpawnManager* manager = Manager();
    const int32_t mode = manager != nullptr ? manager->currGameMode : MYSpawnManager::kModeSurvival;
    const int32_t r = RoundedDistance(transform().Position().z);
    MYSpawnManager::currScoreInt = mode == MYSpawnManager::kModePro ? r / 5 : r / 10;
    speedIncrement = SpeedIncrementFor(mode, r);
    if (speed > kSpeedCap) {
        speed = kSpeedCap;
    }
}

// Round half to even ("banker's rounding"): 24.5 gives 24, 25.5 gives 26. Not-a-number
// reads as 0 and values beyond the int range are held at its ends.
int32_t MYPlayerScript::RoundedDistance(float z) {
    if (std::isnan(z)) {
        return 0;
    }
    const double v = z;
    double whole = std::floor(v);
    const double fraction = v - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        whole += 1.0;
    }
    whole = std::min(std::max(whole, -2147483648.0), 2147483647.0);
    return static_cast<int32_t>(whole);
}

// Pro ramps faster over shorter distances; Survival and Mine (and any other mode value)
// share the gentler table.
float MYPlayerScript::SpeedIncrementFor(int32_t gameMode, int32_t r) {
    if (gameMode == MYSpawnManager::kModePro) {
        if (r < 200) {
            return 360.0f;
        }
        if (r < 500) {
            return 210.0f;
        }
        if (r < 4500) {
            return 90.0f;
        }
        if (r < 6500) {
            return 30.0f;
        }
        return 3.0f;
    }
    if (r < 400) {
        return 120.0f;
    }
    if (r < 1000) {
        return 70.0f;
    }
    if (r < 9000) {
        return 30.0f;
    }
    if (r < 13000) {
        return 10.0f;
    }
    return 1.0f;
}

// A held finger (or the desktop's virtual finger) steers through a ray from every controller
// camera into the joystick's collider. Returns false when the touch lies outside the
// joystick's side or above it: the rest of the step is then skipped.
bool MYPlayerScript::TouchSteering() {
    if (!platform::Input::anyKey()) {
        SetJoyStick();
        return true;
    }
    const glm::vec2 pointer = platform::Input::mousePosition();
    GameObject* base = joyStickTransform.Get();
    GameObject* knob = joyStickTop.Get();
    for (platform::Camera* camera : platform::Camera::Active()) {
        if (!camera->IsActiveAndEnabled() ||
            !camera->gameObject().CompareTag(kControllerCameraTag)) {
            continue;
        }
        const platform::Ray ray = camera->ScreenPointToRay({pointer.x, pointer.y, 0.0f});
        platform::RaycastHit hit;
        if (!platform::Physics::Raycast(ray.origin, ray.direction, kRayLength, hit)) {
            continue;
        }
        const glm::vec3 h = hit.point;
        const bool left = MYSpawnManager::controllerLeft;
        if ((!left && h.x < 0.0f) || (left && h.x > kLeftSideMaxX)) {
            return false;
        }
        if (h.y > kTouchTopY) {
            return false;
        }
        if (base == nullptr || knob == nullptr) {
            continue;
        }
        const glm::vec3 b = base->transform().Position();
        glm::vec3 k = knob->transform().Position();
        k = {h.x, h.y, k.z};
        k.x = Clamp(k.x, b.x - kKnobReachX, b.x + kKnobReachX);
        k.y = Clamp(k.y, kKnobBottomY, kKnobTopY);
        knob->transform().SetPosition(k);

        const float dx = Clamp(h.x - b.x, -kKnobReachX, kKnobReachX);
        const float dy = Clamp(h.y - b.y, -kStickReachY, kStickReachY);
        const int32_t size = MYScreenHeightAdjustment::deviceSize;
        const float d = size < 2 ? 7.0f : (size == 2 ? 6.0f : 5.0f);
        TargetX = dx / d;
        TargetY = dy / d;
        platform::Transform& t = transform();
        const glm::vec3 p = t.Position();
        unitstomoveX = (TargetX - p.x) * kApproach;
        unitstomoveY = (TargetY - p.y) * kApproach;
        t.SetPosition({p.x + unitstomoveX, p.y + unitstomoveY, p.z});
    }
    return true;
}

// Banks toward the sideways motion, faster once past the half turn; at rest it eases back
// to level and stays there.
void MYPlayerScript::RollAnimation(float dt) {
    platform::Transform& t = transform();
    auto roll = [&t] { return t.EulerAngles().z; };
    auto setRoll = [&t](float r) {
        const glm::vec3 e = t.EulerAngles();
        SetEuler(t, e.x, e.y, r);
    };
    float r = roll();
    if (unitstomoveX > kMoveThreshold) {
        setRoll(r + 100.0f * dt);
        r = roll();
        if (r > 180.0f) {
            setRoll(r + 600.0f * dt);
        }
    } else if (unitstomoveX < -kMoveThreshold) {
        setRoll(r - 100.0f * dt);
        r = roll();
        if (r > 1.0f && r < 180.0f) {
            setRoll(r - 600.0f * dt);
        }
    } else if (r >= 1.0f && r <= 180.0f) {
        // Easing back stops at level: stepping past 0 would read back near 360 and swing
        // the roll by 2 degrees every step from then on instead of settling.
        setRoll(std::max(r - 100.0f * dt, 0.0f));
    } else if (r > 180.0f && r < 361.0f) {
        setRoll(std::min(r + 100.0f * dt, 360.0f));
    }
}

// Pitches with the vertical motion; at rest it settles between 18 and 22 degrees.
void MYPlayerScript::PitchAnimation(float dt) {
    platform::Transform& t = transform();
    auto pitch = [&t] { return t.EulerAngles().x; };
    auto setPitch = [&t](float p) {
        const glm::vec3 e = t.EulerAngles();
        SetEuler(t, p, e.y, e.z);
    };
    float p = pitch();
    if (unitstomoveY > kMoveThreshold) {
        setPitch(p + 100.0f * dt);
        p = pitch();
        if (p > 200.0f) {
            setPitch(p + 300.0f * dt);
        }
    } else if (unitstomoveY < -kMoveThreshold) {
        setPitch(p - 100.0f * dt);
        p = pitch();
        if (p > 0.0f && p < 200.0f) {
            setPitch(p - 250.0f * dt);
        }
    } else if (p > 18.0f && p < 22.0f) {
        // settled
    } else if (p > 20.0f && p < 200.0f) {
        setPitch(p - 150.0f * dt);
    } else if (p > 200.0f || p < 18.0f) {
        setPitch(p + 150.0f * dt);
    }
}

// Force steering for the input methods other than the touch joystick: forces by intent,
// damping without one, a vertical speed limit, and roll and pitch following the velocity.
void MYPlayerScript::ForceModel(float dt) {
    platform::Rigidbody* body = _rigidbody.Get();
    if (body == nullptr) {
        return;
    }
    glm::vec3 v = body->velocity();
    switch (currAcc) {
    case accleration::UP:
        if (v.y < 0.1f) {
            v.y = 0.0f;
        }
        body->AddForce(glm::vec3(0.0f, 1.0f, 0.0f) * verticalSpeed);
        break;
    case accleration::DOWN: {
        if (v.y > 0.1f) {
            v.y = 0.0f;
        }
        const float f =
            currentController == SR_Controller::TILT ? verticalSpeed - 15.0f : verticalSpeed;
        body->AddForce(glm::vec3(0.0f, -1.0f, 0.0f) * f);
        break;
    }
    case accleration::NONE:
        v.y = v.y - 0.5f * v.y;
        break;
    }
    switch (currDir) {
    case direction::LEFT:
        if (v.x > 0.1f) {
            v.x = 0.0f;
        }
        body->AddForce(glm::vec3(-1.0f, 0.0f, 0.0f) * horizontalSpeed);
        break;
    case direction::RIGHT:
        if (v.x < -0.1f) {
            v.x = 0.0f;
        }
        body->AddForce(glm::vec3(1.0f, 0.0f, 0.0f) * horizontalSpeed);
        break;
    case direction::STRAIGHT:
        v.x = v.x - 0.5f * v.x;
        break;
    }
    v.y = Clamp(v.y, -10.0f, 10.0f);
    body->SetVelocity(v);

    platform::Transform& t = transform();
    zAngle = v.x * 6.0f;
    float r = t.EulerAngles().z;
    if (r > 180.0f) {
        r -= 360.0f;
    }
    if (zAngle > r + 1.0f) {
        r += 150.0f * dt;
    } else if (zAngle < r - 1.0f) {
        r -= 150.0f * dt;
    }
    glm::vec3 e = t.EulerAngles();
    SetEuler(t, e.x, e.y, r);

    xAngle = std::max(v.y * 8.0f, -20.0f);
    float p = t.EulerAngles().x;
    if (p > 180.0f) {
        p -= 360.0f;
    }
    if (xAngle > p + 1.0f) {
        p += 150.0f * dt;
    } else if (xAngle < p - 1.0f) {
        p -= 150.0f * dt;
    }
    e = t.EulerAngles();
    SetEuler(t, p, e.y, e.z);
}

// ---------------------------------------------------------------------------------------
// Joystick

// The joystick rests at x = +-(DeviceOffset + 85), y = -50; the ship drifts back toward the
// tunnel axis by the factor (1 - 5 dt) until it is within half a unit of it.
void MYPlayerScript::SetJoyStick() {
    float e = static_cast<float>(MYMultiPlatForm::DeviceOffset) + kStickRestOffset;
    if (MYSpawnManager::controllerLeft) {
        e = -e;
    }
    GameObject* knob = joyStickTop.Get();
    GameObject* base = joyStickTransform.Get();
    for (GameObject* g : {knob, base}) {
        if (g != nullptr) {
            const glm::vec3 p = g->transform().Position();
            g->transform().SetPosition({e, p.y, p.z});
        }
    }

    const float dt = Time::deltaTime();
    platform::Transform& t = transform();
    glm::vec3 p = t.Position();
    if (p.x <= -kDriftDeadZone || p.x >= kDriftDeadZone) {
        p.x = p.x + dt * (p.x * -kDriftRate);
    }
    if (p.y <= -kDriftDeadZone || p.y >= kDriftDeadZone) {
        p.y = p.y + dt * (p.y * -kDriftRate);
    }
    t.SetPosition(p);

    for (GameObject* g : {knob, base}) {
        if (g != nullptr) {
            const glm::vec3 q = g->transform().Position();
            g->transform().SetPosition({q.x, kStickRestY, q.z});
        }
    }
    unitstomoveX = 0.0f;
    unitstomoveY = 0.0f;
    TellInputWhereTheStickIs();
}

// The desktop's keys and gamepad move a virtual finger over the joystick: tell the input
// layer where the base is on screen and how far the knob reaches there, in pixels. Without a
// controller camera or a base the area is left as it was.
void MYPlayerScript::TellInputWhereTheStickIs() {
    GameObject* base = joyStickTransform.Get();
    platform::Camera* camera = platform::Camera::FindWithTag(kControllerCameraTag);
    if (base == nullptr || camera == nullptr) {
        return;
    }
    const glm::vec3 centreWorld = base->transform().Position();
    const glm::vec3 centre = camera->WorldToScreenPoint(centreWorld);
    const glm::vec3 edge = camera->WorldToScreenPoint(centreWorld + glm::vec3(kKnobReachX, 0, 0));
    const float radius = glm::length(glm::vec2(edge) - glm::vec2(centre));
    if (!std::isfinite(radius) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) {
        return;
    }
    platform::Input::SetVirtualStickArea(glm::vec2(centre), radius);
}

// ---------------------------------------------------------------------------------------
// Crash, continue offer, game over

// The object a continue removes: obstacle parts sit one or two levels below the obstacle's
// root. A part missing the expected ancestors removes the highest one it has.
GameObject* MYPlayerScript::RemovalTarget(GameObject& hit) {
    int levels = 0;
    if (Contains(kParentParts, hit.Name())) {
        levels = 1;
    } else if (Contains(kGrandparentParts, hit.Name())) {
        levels = 2;
    }
    GameObject* target = &hit;
    for (int i = 0; i < levels; ++i) {
        platform::Transform* parent = target->transform().Parent();
        if (parent == nullptr) {
            platform::Log::Warning("MYPlayerScript: obstacle part \"" + hit.Name() +
                                   "\" sits higher than expected; removing \"" + target->Name() +
                                   "\"");
            break;
        }
        target = &parent->gameObject();
    }
    return target;
}

// Counts only a deadly object (tag "MyFinish", layer 15) while the run is going and contacts
// are armed. The first crash of a run opens the continue offer; a second ends the run.
void MYPlayerScript::OnCollisionEnter(const platform::Collision& collision) {
    GameObject* other = collision.gameObject;
    if (other == nullptr || !other->CompareTag(kDeadlyTag) || other->Layer() != kDeadlyLayer) {
        return;
    }
    MYSpawnManager* manager = Manager();
    if ((manager != nullptr && manager->gameOver) || !IsCollisionOneTime) {
        return;
    }
    _collision = collision;
    collisionObject_ = other;
    collisionZ_ = other->transform().Position().z;
    IsCollisionOneTime = false;
    if (!IsRewarded) {
        OnGameOver();
        return;
    }
    destroyableObsticle = RemovalTarget(*other);
    IsRewarded = false;
    SetSphereCollider(false);
    if (GameObject* offer = rewardAdsObject.Get()) {
        offer->SetActive(true);
    }
    lastRoutine = StartCoroutine(rewardAdsInumurator());
}

void MYPlayerScript::SetSphereCollider(bool on) {
    if (platform::SphereCollider* sphere = sphere_.Get()) {
        sphere->SetEnabled(on);
    }
}

// The offer: the ship is held still, the bar starts full and loses 0.005 every 0.05 seconds
// of game time after a first 0.1 seconds; when it is empty the run ends.
platform::Routine MYPlayerScript::rewardAdsInumurator() {
    if (platform::Rigidbody* body = _rigidbody.Get()) {
        body->SetKinematic(true);
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocity(glm::vec3(0.0f));
    }
    float fill = 1.0f;
    if (platform::UiImage* image = roundImage.Get()) {
        image->SetFillAmount(fill);
    }
    co_await platform::WaitForSeconds{0.1f};
    while (fill >= 0.0f) {
        co_await platform::WaitForSeconds{0.05f};
        platform::UiImage* image = roundImage.Get();
        if (image != nullptr) {
            image->SetFillAmount(image->FillAmount() - 0.005f);
            fill = image->FillAmount();
        } else {
            fill = platform::ClampFill(fill - 0.005f);
        }
        if (fill <= 0.0f) {
            // This routine is ending: nothing for the game-over sequence to stop.
            lastRoutine = {};
            OnGameOver();
            co_return;
        }
    }
}

// The offer's watch control.
// The ads controller plays a video (or shows its not-available notice) and later calls
// OnVideoAdsClick on a reward, or OnGameOver when the video closes without one. Without a
// controller the offer simply keeps counting down.
void MYPlayerScript::OnRewardAdsClick() {
    if (GoogleMobileAdsDemoScript* ads = GoogleMobileAdsDemoScript::Instance.Get()) {
        ads->Show_R();
    } else {
        platform::Log::Warning("MYPlayerScript: no ads controller; the offer counts down");
    }
}

// A paid-out video: the offer closes and the resume countdown starts.
void MYPlayerScript::OnVideoAdsClick() {
    StopOffer();
    if (GameObject* offer = rewardAdsObject.Get()) {
        offer->SetActive(false);
    }
    resumeRoutine_ = StartCoroutine(changeMaterialBody());
}

void MYPlayerScript::StopOffer() {
    if (lastRoutine.Valid()) {
        StopCoroutine(lastRoutine);
        lastRoutine = {};
    }
}

// The obstacle that was hit goes at once; "4" to "0" a second apart, then the ship flies on
// at speed 300 with contacts armed again.
platform::Routine MYPlayerScript::changeMaterialBody() {
    if (GameObject* obstacle = destroyableObsticle.Get()) {
        platform::DestroyImmediate(obstacle);
    }
    if (GameObject* parent = timerParent.Get()) {
        parent->SetActive(true);
    }
    static constexpr std::array<std::string_view, 4> kCount{"4", "3", "2", "1"};
    for (std::string_view digit : kCount) {
        if (platform::Text* text = timerText.Get()) {
            text->SetText(digit);
        }
        co_await platform::WaitForSeconds{1.0f};
    }
    if (platform::Text* text = timerText.Get()) {
        text->SetText("0");
    }
    if (platform::Rigidbody* body = _rigidbody.Get()) {
        body->SetKinematic(false);
    }
    SetSphereCollider(true);
    if (GameObject* parent = timerParent.Get()) {
        parent->SetActive(false);
    }
    IsCollisionOneTime = true;
    speed = kRunStartSpeed;
    resumeRoutine_ = {};
}

// Ends the run. The offer is stopped and hidden first, so that it neither ends the run a
// second time nor stays over the game-over menu; then, in order: the continue re-armed,
// collider and body restored, crash sound, model removed, music switched, menu mode, crash
// effect, camera pull-back, joystick at rest, scores, and last the session's game-over flag.
void MYPlayerScript::OnGameOver() {
    StopOffer();
    if (GameObject* offer = rewardAdsObject.Get()) {
        offer->SetActive(false);
    }

    IsRewarded = true;
    SetSphereCollider(true);
    if (platform::Rigidbody* body = _rigidbody.Get()) {
        body->SetKinematic(false);
    }
    IsCollisionOneTime = true;
    if (MYSpawnManager::sfx) {
        if (platform::AudioSource* crash = CrashSFX.Get()) {
            crash->Play();
        }
    }
    platform::Destroy(currentShipModel.Get());
    if (platform::AudioSource* music = GameMusic()) {
        music->Stop();
    }
    Invoke("PlayMenuMusic", 2.0f);
    MYSpawnManager::currMenuMode = MYSpawnManager::kMenuGameOver;

    platform::Transform& t = transform();
    const glm::vec3 p = t.Position();
    float hitZ = collisionZ_;
    if (GameObject* hit = collisionObject_.Get()) {
        hitZ = hit->transform().Position().z;
    }
    if (crashParticle) {
        platform::Instantiate(crashParticle, {p.x, p.y, hitZ - 1.0f}, t.Rotation());
    }

    if (GameObject* camera = cam.Get()) {
        if (auto* follow = camera->GetComponent<MYMyCamera>()) {
            follow->goBackBit = true;
            follow->goBackSpeed = speed / 150.0f;
        }
    }
    SetJoyStick();
    MYSpawnManager* manager = Manager();
    if (manager == nullptr) {
        platform::Log::Warning("MYPlayerScript: no MYSpawnManager on spawnManager; the run ends "
                               "without scores");
        return;
    }
    manager->SetHighScores();
    manager->gameOver = true;
}

void MYPlayerScript::PlayMenuMusic() {
    if (!MYSpawnManager::music) {
        return;
    }
    if (MYSpawnManager* manager = Manager()) {
        if (platform::AudioSource* menu = manager->MenuMusic.Get()) {
            menu->Play();
        }
    }
}

// ---------------------------------------------------------------------------------------
// Power-up, run start, ship models

// A power-up (a trigger on layer 14) holds the speed down for six seconds; a second one
// restarts the six seconds and keeps the speed remembered at the first.
void MYPlayerScript::OnTriggerEnter(platform::Collider& other) {
    GameObject& powerUp = other.gameObject();
    if (powerUp.Layer() != kPowerUpLayer) {
        return;
    }
    if (MYSpawnManager::sfx) {
        if (platform::AudioSource* music = GameMusic()) {
            // The volume to go back to is the scene's, not the lowered one of a power-up
            // picked up less than 0.7 s ago.
            if (!musicLowered_) {
                musicVolumeBefore_ = music->volume;
                musicLowered_ = true;
            }
            music->SetVolume(0.5f);
        }
        if (platform::AudioSource* sound = PowerUPSFX.Get()) {
            sound->Play();
        }
        Invoke("GameVolumeNormal", 0.7f);
    }
    if (!slowDown) {
        initialSpeed = speed;
    }
    slowDown = true;
    slowDownTimer = kSlowDownSeconds;
    platform::Destroy(&powerUp);
}

void MYPlayerScript::GameVolumeNormal() {
    if (!musicLowered_) {
        return;
    }
    musicLowered_ = false;
    if (platform::AudioSource* music = GameMusic()) {
        music->SetVolume(musicVolumeBefore_);
    }
}

// Speed values back to their start. A run may also have been left through the pause menu
// during the offer or the resume countdown, or with its model still on the ship: the crash
// state is cleared here too (contacts armed, continue available, body dynamic, collider on,
// offer and resume countdown hidden and stopped) and a left-over model removed at once, so
// that SetShip dresses the ship with exactly one model.
void MYPlayerScript::Restart() {
    slowDown = false;
    speed = kRunStartSpeed;
    speedIncrement = 100.0f;
    slowDownTimer = kSlowDownSeconds;
    initialSpeed = kRunStartSpeed;
    // The last run's game over may still have the menu music due; it must not play over
    // this run.
    CancelInvoke("PlayMenuMusic");

    StopOffer();
    if (resumeRoutine_.Valid()) {
        StopCoroutine(resumeRoutine_);
        resumeRoutine_ = {};
    }
    IsCollisionOneTime = true;
    IsRewarded = true;
    if (platform::Rigidbody* body = _rigidbody.Get()) {
        body->SetKinematic(false);
    }
    SetSphereCollider(true);
    for (GameObject* g : {rewardAdsObject.Get(), timerParent.Get()}) {
        if (g != nullptr) {
            g->SetActive(false);
        }
    }
    if (GameObject* model = currentShipModel.Get()) {
        platform::DestroyImmediate(model);
    }
    collisionObject_ = nullptr;
    collisionZ_ = transform().Position().z;
}

// Every model starts where Ship0 stands, becomes a child of the ship keeping that placement,
// and then gets its own tilt about x and its scale.
void MYPlayerScript::SetShip(int id) {
    const std::array<const platform::TemplateRef*, 8> models{&Ship0, &Ship1, &Ship2, &Ship3,
                                                             &Ship4, &Ship5, &Ship6, &Ship7};
    const bool known = id >= 0 && id < static_cast<int>(models.size());
    if (known) {
        const platform::TemplateRef& model = *models[static_cast<size_t>(id)];
        if (!model) {
            platform::Log::Warning("MYPlayerScript: SetShip(" + std::to_string(id) +
                                   "): the ship model template is not set");
            return;
        }
        glm::vec3 position = transform().Position();
        glm::quat rotation = transform().Rotation();
        if (Ship0 && Ship0.tmpl->root != nullptr) {
            position = Ship0.tmpl->root->transform().Position();
            rotation = Ship0.tmpl->root->transform().Rotation();
        }
        currentShipModel = platform::Instantiate(model, position, rotation);
    }
    GameObject* shown = currentShipModel.Get();
    if (shown == nullptr) {
        platform::Log::Warning("MYPlayerScript: SetShip(" + std::to_string(id) +
                               "): no ship model to dress");
        return;
    }
    shown->transform().SetParent(&transform(), true);
    const ShipDress dress = kShipDress[known ? static_cast<size_t>(id) : kShipDress.size() - 1];
    shown->transform().SetLocalEulerAngles({dress.tilt, 0.0f, 0.0f});
    shown->transform().SetLocalScale(glm::vec3(dress.scale));
}
