/*
 * Keeps an object's effective active state in line with its parents and manages the components it
 * owns. SetActive stores the object's own flag, then RefreshActiveInHierarchy carries the result
 * down the tree, asking the world to switch components on or off. Added components go through
 * Attach, which takes ownership and registers them when there is a world.
 */
#include "platform/scene/GameObject.h"

#include "platform/scene/World.h"

namespace platform {

GameObject::GameObject(World* world, std::string name) : world_(world), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    const Transform* parent = transform_.Parent();
    RefreshActiveInHierarchy(parent == nullptr || parent->gameObject().ActiveInHierarchy());
}

// Recomputes the hierarchy flag of this subtree and runs the steps of what changed: a
// parent's components before its children's, each object's in creation order.
void GameObject::RefreshActiveInHierarchy(bool parentActive) {
    const bool now = activeSelf_ && parentActive && !IsDestroyed() && !dying_;
    // An unchanged result ends the walk, as children depend only on this flag: switching on under
    // an inactive parent gives false again and runs nothing.
    if (now == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = now;
    if (world_ != nullptr) {
        // Indexing and rereading the size keep this loop valid if a step adds a component and the
        // vector reallocates.
        for (size_t i = 0; i < components_.size(); ++i) {
            Component& c = *components_[i];
            if (now) {
                world_->Activate(c);
            } else {
                world_->Deactivate(c);
            }
        }
    }
    for (size_t i = 0; i < transform_.Children().size(); ++i) {
        // Passes the member, not now, since a step above may have toggled this object again.
        transform_.Children()[i]->gameObject().RefreshActiveInHierarchy(activeInHierarchy_);
    }
}

void GameObject::DontDestroyOnLoad() {
    // Marks only the root; a child's own SurvivesSceneLoad is left unchanged.
    transform_.Root().gameObject().survivesLoad_ = true;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    for (const auto& c : components_) {
        if (c->IsDestroyed()) {
            continue;
        }
        // An unregistered name can still match, but only by exact type name.
        if (type != nullptr ? c->Type().IsA(*type) : c->Type().name == typeName) {
            return c.get();
        }
    }
    return nullptr;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    return type != nullptr ? AddComponent(*type) : nullptr;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.factory) {
        return nullptr;
    }
    return Attach(type.factory(), type);
}

Component* GameObject::Attach(std::unique_ptr<Component> component, const TypeInfo& type) {
    Component* c = component.get();
    // Owner and type are set before the world receives the component.
    c->owner_ = this;
    c->type_ = &type;
    components_.push_back(std::move(component));
    if (world_ != nullptr) {
        world_->RegisterComponent(*c);
    }
    return c;
}

} // namespace platform
