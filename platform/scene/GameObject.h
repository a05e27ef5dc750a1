#pragma once
// A scene object: name, tag, layer, active flag, a transform with parent and ordered
// children, and components in the order they were added. Objects live in a World; a
// template's prototype objects live outside any world and never run.

#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Component;
class World;
struct TypeInfo;

class GameObject : public Object {
public:
    GameObject(World* world, std::string name);
    ~GameObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool ActiveSelf() const { return activeSelf_; }
    // Active itself and every parent up the chain; only such objects get steps.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Switching on runs Awake (first time) and OnEnable through the subtree; switching off
    // runs OnDisable and stops the subtree's routines. Delayed calls are kept.
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World* GetWorld() const { return world_; }

    // Objects marked so are kept when a new scene loads.
    void DontDestroyOnLoad();
    bool SurvivesSceneLoad() const { return survivesLoad_; }

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren() const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out) const;
    Component* GetComponent(std::string_view typeName) const;
    template <class T> T* AddComponent();
    // Adds a component of a registered type by name; null for an unknown name.
    Component* AddComponent(std::string_view typeName);
    Component* AddComponent(const TypeInfo& type);

private:
    friend class World;
    friend class Transform;
    Component* Attach(std::unique_ptr<Component> component, const TypeInfo& type);
    void RefreshActiveInHierarchy(bool parentActive);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool survivesLoad_ = false;
    bool destroyQueued_ = false;
    // Its tree is being removed: its components are being switched off and destroyed, and
    // nothing may switch one on again (it would be freed while still enabled).
    bool dying_ = false;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
};

} // namespace platform

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace platform {

template <class T>
requires std::is_base_of_v<Object, T> std::string FieldTraits<Ref<T>>::TypeName() {
    if constexpr (kIsObject) {
        return "object";
    } else {
        return TypeOf<T>().name;
    }
}

template <class T>
requires std::is_base_of_v<Object, T>
bool FieldTraits<Ref<T>>::Resolve(Ref<T>& f, GameObject* object, std::string& e) {
    if (object == nullptr) {
        f = nullptr;
        return true;
    }
    if constexpr (kIsObject) {
        f = object;
        return true;
    } else {
        T* component = object->GetComponent<T>();
        if (component == nullptr) {
            e = "object \"" + object->Name() + "\" has no " + TypeName() + " component";
            return false;
        }
        f = component;
        return true;
    }
}

template <class T> T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (!c->IsDestroyed()) {
            if (auto* typed = dynamic_cast<T*>(c.get())) {
                return typed;
            }
        }
    }
    return nullptr;
}

template <class T> T* GameObject::GetComponentInChildren() const {
    if (!activeInHierarchy_ && world_ != nullptr) {
        return nullptr;
    }
    if (T* own = GetComponent<T>()) {
        return own;
    }
    for (Transform* child : transform_.Children()) {
        if (T* found = child->gameObject().GetComponentInChildren<T>()) {
            return found;
        }
    }
    return nullptr;
}

template <class T> void GameObject::GetComponentsInChildren(std::vector<T*>& out) const {
    for (const auto& c : components_) {
        if (!c->IsDestroyed()) {
            if (auto* typed = dynamic_cast<T*>(c.get())) {
                out.push_back(typed);
            }
        }
    }
    for (Transform* child : transform_.Children()) {
        child->gameObject().GetComponentsInChildren<T>(out);
    }
}

template <class T> T* GameObject::AddComponent() {
    return static_cast<T*>(Attach(std::make_unique<T>(), TypeOf<T>()));
}

} // namespace platform
