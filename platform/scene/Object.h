#pragma once
// The base of everything a scene holds (objects and components) and the null-reading
// reference to it. A destroyed object's references read as null from the moment it is
// destroyed, wherever they are kept: fields, statics, containers.

#include <cstddef>
#include <memory>

namespace platform {

class Object;

// Shared by an object and every reference to it; cleared when the object dies.
struct LifeToken {
    Object* object = nullptr;
};

class Object {
public:
    Object() : token_(std::make_shared<LifeToken>(LifeToken{this})) {}
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // True once destruction has taken effect (the end of the frame, or at once when asked).
    bool IsDestroyed() const { return token_->object == nullptr; }
    const std::shared_ptr<LifeToken>& Token() const { return token_; }

protected:
    // Called by the world when destruction takes effect; the memory is freed later.
    void MarkDestroyed() { token_->object = nullptr; }
    friend class World;

private:
    std::shared_ptr<LifeToken> token_;
};

inline Object::~Object() {
    token_->object = nullptr;
}

// A reference that reads as null once its target is destroyed. Copying shares a counter,
// never allocates.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target != nullptr) {
            token_ = static_cast<const Object*>(target)->Token();
        }
    }
    template <class U> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        if (token_ == nullptr || token_->object == nullptr) {
            return nullptr;
        }
        return static_cast<T*>(token_->object);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* other) const { return Get() == other; }
    template <class U> bool operator==(const Ref<U>& other) const { return Get() == other.Get(); }
    void Reset() { token_.reset(); }

private:
    std::shared_ptr<LifeToken> token_;
};

} // namespace platform
