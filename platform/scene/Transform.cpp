/*
 * Keeps placement as local values and works out world values on demand through the parent chain,
 * so nothing is cached and a moved parent shows in its children at the next read. World setters do
 * the reverse, turning a world value into the local one that gives it under the present parent.
 * Re-parenting joins the two: it reads the world pose before the link changes, can write it back
 * afterwards, then refreshes the owner's active state.
 */
#include "platform/scene/Transform.h"

#include "platform/scene/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {
constexpr float kGimbalLimit = 0.99999f;
}

// For example 725 gives 5 and -90 gives 270, since fmod keeps the sign of its input.
float WrapDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) {
        d += 360.0f;
    }
    // fmod of a tiny negative gives 360 after the add; keep the half-open range.
    return d >= 360.0f ? 0.0f : d;
}

glm::quat EulerToQuat(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

glm::vec3 QuatToEuler(const glm::quat& rotation) {
    // glm matrices are column-major: m[column][row]; the formulas below use R(row, col).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    auto R = [&m](int row, int col) { return m[col][row]; };
    // With the y, x, z product R(1, 2) is -sin x. Rounding can push it just past 1, where asin
    // gives NaN, hence the clamp.
    const float s = std::clamp(-R(1, 2), -1.0f, 1.0f);
    float x = std::asin(s);
    float y = 0.0f;
    float z = 0.0f;
    if (std::fabs(R(1, 2)) < kGimbalLimit) {
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else {
        // With x within about 0.26 degrees of straight up or down, y and z turn about the same
        // axis and only their combination is known. z stays 0 and y takes it all: x 90, y 30, z 10
        // reads back as 90, 20, 0.
        y = std::atan2(-R(2, 0), R(0, 0));
    }
    return {WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)),
            WrapDegrees(glm::degrees(z))};
}

glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::LocalToWorld() const {
    if (parent_ == nullptr) {
        return LocalMatrix();
    }
    return parent_->LocalToWorld() * LocalMatrix();
}

glm::vec3 Transform::Position() const {
    if (parent_ == nullptr) {
        return localPosition_;
    }
    return parent_->TransformPoint(localPosition_);
}

void Transform::SetPosition(const glm::vec3& world) {
    localPosition_ = parent_ == nullptr ? world : parent_->InverseTransformPoint(world);
}

glm::quat Transform::Rotation() const {
    if (parent_ == nullptr) {
        return localRotation_;
    }
    return glm::normalize(parent_->Rotation() * localRotation_);
}

void Transform::SetRotation(const glm::quat& world) {
    if (parent_ == nullptr) {
        localRotation_ = glm::normalize(world);
    } else {
        localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * world);
    }
}

glm::vec3 Transform::LossyScale() const {
    if (parent_ == nullptr) {
        return localScale_;
    }
    return parent_->LossyScale() * localScale_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    const glm::vec3 p = localPosition_ + localRotation_ * (localScale_ * local);
    return parent_ == nullptr ? p : parent_->TransformPoint(p);
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    // Undoes TransformPoint from the outermost parent inwards, and within one level takes off
    // position, rotation and scale in that order.
    const glm::vec3 p = parent_ == nullptr ? world : parent_->InverseTransformPoint(world);
    const glm::vec3 unrotated = glm::inverse(localRotation_) * (p - localPosition_);
    // An axis scaled to 0 can't be inverted; dividing by 1 there keeps the result finite.
    const glm::vec3 safeScale = glm::vec3(localScale_.x != 0.0f ? localScale_.x : 1.0f,
                                          localScale_.y != 0.0f ? localScale_.y : 1.0f,
                                          localScale_.z != 0.0f ? localScale_.z : 1.0f);
    return unrotated / safeScale;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == ancestor) {
            return true;
        }
    }
    return false;
}

bool Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) {
        return true;
    }
    // IsChildOf counts the transform itself, so this also refuses making it its own parent. A loop
    // would keep the parent walks from ending.
    if (parent != nullptr && parent->IsChildOf(this)) {
        return false;
    }
    const glm::vec3 worldPos = Position();
    const glm::quat worldRot = Rotation();
    const glm::vec3 worldScale = LossyScale();
    DetachFromParent();
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->children_.push_back(this);
    }
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const glm::vec3 ps = parent_ != nullptr ? parent_->LossyScale() : glm::vec3(1.0f);
        // World scale 6 under a parent scale of 3 gives local 2; on an axis where the parent's
        // scale is 0 the world value is taken as it stands.
        localScale_ = glm::vec3(ps.x != 0.0f ? worldScale.x / ps.x : worldScale.x,
                                ps.y != 0.0f ? worldScale.y / ps.y : worldScale.y,
                                ps.z != 0.0f ? worldScale.z / ps.z : worldScale.z);
    }
    // The new parent may be inactive where the old one was not, so this runs whatever keepWorld
    // says.
    const bool parentActive = parent_ == nullptr || parent_->gameObject().ActiveInHierarchy();
    owner_.RefreshActiveInHierarchy(parentActive);
    return true;
}

void Transform::DetachFromParent() {
    if (parent_ != nullptr) {
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    }
}

int Transform::SiblingIndex() const {
    if (parent_ == nullptr) {
        return 0;
    }
    const auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_ != nullptr) {
        t = t->parent_;
    }
    return *t;
}

Transform* Transform::FindChild(std::string_view name) const {
    for (Transform* child : children_) {
        if (child->gameObject().Name() == name) {
            return child;
        }
    }
    return nullptr;
}

} // namespace platform
