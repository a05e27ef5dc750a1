/*
 * Passes a component's switching, coroutine and timed-call requests on to the world of its owner
 * object. The methods reach through owner_ without a null check, so it must be set before they are
 * used. Without a world, switching only stores the flag, and scheduling requests do nothing.
 */
#include "platform/scene/Component.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace platform {

Transform& Component::transform() const {
    return owner_->transform();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // The flag is already stored, so a component on an inactive object keeps its setting although
    // the return below skips the callbacks.
    World* world = owner_->GetWorld();
    if (world == nullptr || IsDestroyed() || !owner_->ActiveInHierarchy()) {
        return;
    }
    if (enabled) {
        world->Activate(*this);
    } else if (enabledCalled_) {
        // Cleared before the call, so code run from OnDisable already sees that no OnDisable is
        // owed.
        enabledCalled_ = false;
        OnDisable();
    }
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !IsDestroyed() && owner_->ActiveInHierarchy();
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    World* world = owner_->GetWorld();
    if (world == nullptr || !owner_->ActiveInHierarchy() || IsDestroyed()) {
        // As in the common engine, an inactive object cannot start routines.
        return {};
    }
    // The component is given as the routine's owner, which is what StopAllCoroutines passes later
    // to end it.
    return world->Routines().Start(this, std::move(routine), world->GetClock().GameTime());
}

void Component::StopCoroutine(RoutineHandle handle) {
    if (World* world = owner_->GetWorld()) {
        world->Routines().Stop(handle);
    }
}

void Component::StopAllCoroutines() {
    if (World* world = owner_->GetWorld()) {
        world->Routines().StopAllOwnedBy(this);
    }
}

void Component::Invoke(std::string_view operation, float seconds) {
    if (World* world = owner_->GetWorld()) {
        world->Invoke(*this, operation, seconds);
    }
}

void Component::CancelInvoke(std::string_view operation) {
    if (World* world = owner_->GetWorld()) {
        world->CancelInvoke(*this, operation);
    }
}

void Component::CancelInvoke() {
    if (World* world = owner_->GetWorld()) {
        world->CancelInvoke(*this, {});
    }
}

bool Component::IsInvoking(std::string_view operation) const {
    World* world = owner_->GetWorld();
    return world != nullptr && world->IsInvoking(*this, operation);
}

} // namespace platform
