#pragma once
// Placement of an object: local position, rotation and scale under its parent, and the world
// values through the parent chain. Euler angles are degrees, applied about z, then x, then y;
// reading them back gives each in [0, 360) with x in [0, 90] or [270, 360).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string_view>
#include <vector>

namespace platform {

class GameObject;

// q = qy * qx * qz for angles in degrees.
glm::quat EulerToQuat(const glm::vec3& degrees);
// The read-back form of a rotation (see above).
glm::vec3 QuatToEuler(const glm::quat& rotation);
// An angle in degrees wrapped into [0, 360).
float WrapDegrees(float degrees);

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    const glm::vec3& LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p) { localPosition_ = p; }
    const glm::quat& LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); }
    // Puts back a local position and rotation read from this transform earlier, bit for bit
    // (the rotation is already unit length and is not normalised again).
    void RestoreLocalPose(const glm::vec3& position, const glm::quat& rotation) {
        localPosition_ = position;
        localRotation_ = rotation;
    }
    const glm::vec3& LocalScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) { localScale_ = s; }
    glm::vec3 LocalEulerAngles() const { return QuatToEuler(localRotation_); }
    void SetLocalEulerAngles(const glm::vec3& degrees) { localRotation_ = EulerToQuat(degrees); }

    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 EulerAngles() const { return QuatToEuler(Rotation()); }
    void SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
    // World scale as the product of the local scales (no shear).
    glm::vec3 LossyScale() const;

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorld() const;
    glm::mat4 WorldToLocal() const { return glm::inverse(LocalToWorld()); }
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const { return Rotation() * local; }
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }

    // Moves by a world-space offset.
    void Translate(const glm::vec3& world) { SetPosition(Position() + world); }

    Transform* Parent() const { return parent_; }
    // Re-parents; with keepWorld the world placement stays as it was (the usual case).
    // A parent inside this transform's own subtree is refused.
    bool SetParent(Transform* parent, bool keepWorld = true);
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_[static_cast<size_t>(index)]; }
    const std::vector<Transform*>& Children() const { return children_; }
    int SiblingIndex() const;
    bool IsChildOf(const Transform* ancestor) const;
    Transform& Root();
    // First direct child with that name (any active state).
    Transform* FindChild(std::string_view name) const;

private:
    friend class GameObject;
    friend class World;
    void DetachFromParent();

    GameObject& owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

} // namespace platform
