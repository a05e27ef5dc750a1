#include "ship/SpeedStreaks.h"

#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/scene/World.h"
#include "session/ReducedMotion.h"
#include "ship/MYPlayerScript.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr int32_t kMaxStreaks = 256;

// A small fixed sequence (xorshift), so the streaks fall the same way in every run and the
// game's own random draws are left alone.
float NextUnit(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state & 0xffffffu) / static_cast<float>(0x1000000u);
}

} // namespace

void SpeedStreaks::Describe(platform::TypeBuilder<SpeedStreaks>& t) {
    t.Field("ship", &SpeedStreaks::ship);
    t.Field("view", &SpeedStreaks::view);
    t.Field("count", &SpeedStreaks::count);
    t.Field("radius", &SpeedStreaks::radius);
    t.Field("depth", &SpeedStreaks::depth);
    t.Field("shortest", &SpeedStreaks::shortest);
    t.Field("longest", &SpeedStreaks::longest);
    t.Field("thickness", &SpeedStreaks::thickness);
    t.Field("color", &SpeedStreaks::color);
}

float SpeedStreaks::Strength(float speed) {
    const float span = MYPlayerScript::kSpeedCap - MYPlayerScript::kRunStartSpeed;
    const float x = std::clamp((speed - MYPlayerScript::kRunStartSpeed) / span, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

void SpeedStreaks::Start() {
    if (platform::GameObject* s = ship.Get()) {
        script_ = s->GetComponent<MYPlayerScript>();
    }
    if (!script_) {
        platform::Log::Warning("SpeedStreaks: no ship; no streaks are drawn");
    }
    if (count < 0 || count > kMaxStreaks) {
        platform::Log::Warning("SpeedStreaks: count " + std::to_string(count) +
                               " is outside 0 to " + std::to_string(kMaxStreaks) + "; using " +
                               std::to_string(std::clamp(count, 0, kMaxStreaks)));
        count = std::clamp(count, 0, kMaxStreaks);
    }
    platform::World* world = gameObject().GetWorld();
    uint32_t state = 0x9e3779b9u;
    streaks_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        platform::GameObject* streak = world->CreateObject("Streak", &transform());
        auto* r = streak->AddComponent<platform::MeshRenderer>();
        r->shape = platform::PrimitiveKind::Box;
        r->lit = false;
        r->color = color;
        if (leader_ == nullptr) {
            leader_ = r;
        } else {
            r->ShareMaterialOf(*leader_);
        }
        // Evenly round the walls with a little jitter, at scattered depths.
        const float turn = (static_cast<float>(i) + 0.6f * NextUnit(state)) /
                           static_cast<float>(count) * 6.2831853f;
        const float along = NextUnit(state) * depth;
        streak->transform().SetLocalPosition(
            {radius * std::cos(turn), radius * std::sin(turn), along});
        streaks_.push_back(streak);
    }
    if (leader_ != nullptr) {
        leader_->material().emission = 1.0f;
    }
}

// Hidden streaks shrink to nothing rather than being switched off: switching renderers off
// and on would grow the renderers' list in the middle of a flight.
void SpeedStreaks::Show(bool shown) {
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    if (!shown) {
        for (platform::GameObject* s : streaks_) {
            s->transform().SetLocalScale(glm::vec3(0.0f));
        }
    }
}

// Whole spreads are added in one step, not one at a time: a ship put a billion units on
// (or at infinity) must not make the frame count its way there.
float SpeedStreaks::WrapAhead(float z, float eyeZ) const {
    if (!(depth > 0.0f) || !std::isfinite(depth) || !std::isfinite(eyeZ) || !std::isfinite(z)) {
        return z;
    }
    const double d = depth;
    const double behind = static_cast<double>(eyeZ) - 0.5 * length_ - z;
    double out = z;
    if (behind > 0.0) {
        out += std::ceil(behind / d) * d;
    }
    // Never further ahead than the spread, after a jump back to a new run.
    const double ahead = out - d - eyeZ;
    if (ahead > 0.0) {
        out -= std::ceil(ahead / d) * d;
    }
    return static_cast<float>(out);
}

// After the follow camera has moved: the streaks stay where they are in the world (this
// object stands at the tunnel's axis), and the ones the view has passed go on ahead.
void SpeedStreaks::LateUpdate() {
    const MYPlayerScript* s = script_.Get();
    const platform::GameObject* shipObject = ship.Get();
    const platform::Rigidbody* body =
        shipObject != nullptr ? shipObject->GetComponent<platform::Rigidbody>() : nullptr;
    const bool flying = s != nullptr && body != nullptr && shipObject->ActiveInHierarchy() &&
                        body->velocity().z > 0.0f;
    Show(flying && !ReducedMotion::on && !streaks_.empty());
    if (!shown_) {
        return;
    }
    const float strength = Strength(s->speed);
    length_ = shortest + (longest - shortest) * strength;
    platform::Camera* eye = view.Get();
    const float eyeZ =
        eye != nullptr ? eye->transform().Position().z : shipObject->transform().Position().z;
    for (platform::GameObject* streak : streaks_) {
        platform::Transform& t = streak->transform();
        glm::vec3 p = t.LocalPosition();
        p.z = WrapAhead(p.z, eyeZ);
        t.SetLocalPosition(p);
        t.SetLocalScale({thickness, thickness, length_});
    }
    // Faint dashes fade into the fog's colour, bright lines stand out of it.
    const glm::vec3 faint = eye != nullptr ? glm::vec3(eye->fogColor.Vec4()) : glm::vec3(0.0f);
    const float brightness = 0.25f + 0.75f * strength;
    platform::Material& m = leader_->material();
    m.color = glm::vec4(glm::mix(faint, glm::vec3(color.Vec4()), brightness), 1.0f);
}
