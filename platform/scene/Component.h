#pragma once
// The game <-> engine entry points. A component overrides only the steps it uses; each step
// is called by the world on components of active objects (and enabled components), in the
// order the components were created.
//
//   Awake             once, when the object is first active (at once if created active)
//   OnEnable          after Awake, and each time the object or component is switched on
//   Start             once, at the beginning of the first frame after creation (or after
//                     the first activation), before that frame's fixed steps
//   FixedUpdate       every fixed step (0.02 s of scaled time); frame time reads as the step
//   OnCollisionEnter  after a fixed step's physics, once per new contact with another body
//   OnTriggerEnter    likewise, for a new overlap with a trigger
//   Update            every frame, after the fixed steps
//   LateUpdate        every frame, after Update and the routines that were due
//   OnGUI             every frame, in the immediate-mode drawing pass after rendering
//   OnDisable         when the object or component is switched off, and before destruction
//   OnDestroy         when destruction takes effect
//   OnApplicationPause(paused)  when the application loses (true) or regains focus
//   OnApplicationQuit when the application is closing

#include "platform/scene/Object.h"
#include "platform/time/Routine.h"

#include <glm/glm.hpp>

#include <string_view>

namespace platform {

class GameObject;
class Transform;
class Collider;
struct TypeInfo;

// What a collision callback learns about the other side.
struct Collision {
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const TypeInfo& Type() const { return *type_; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Runs the routine at once up to its first wait; the handle can stop it. Routines end
    // when this component's object is switched off or destroyed.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    // Calls the operation of that name (see the type's description) after `seconds` of game
    // time. Survives switching the object off; ends with the object.
    void Invoke(std::string_view operation, float seconds);
    void CancelInvoke(std::string_view operation);
    void CancelInvoke();
    bool IsInvoking(std::string_view operation) const;

private:
    friend class GameObject;
    friend class World;

    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledCalled_ = false; // OnEnable ran and OnDisable has not yet
    bool inBatch_ = false;       // made by a loader or a copy that is not finished
};

} // namespace platform
