/*
 * Resolves which material a renderer draws with and keeps the list of enabled renderers.
 * sharedMaterial() looks equal values up in a common pool; material() swaps that for a private
 * copy, and ShareMaterialOf() lets several renderers hold one such copy. OnEnable and OnDisable
 * keep each renderer's stored index in step with its slot in the list.
 */
#include "platform/render/MeshRenderer.h"

#include <algorithm>

namespace platform {
namespace {

std::vector<MeshRenderer*>& ActiveList() {
    static std::vector<MeshRenderer*> list;
    return list;
}

std::vector<MaterialRef>& MaterialPool() {
    static std::vector<MaterialRef> pool;
    return pool;
}

// Decides which materials are merged, so a new look field in Material must be compared here, or
// renderers that differ only in it would share one.
bool SameLook(const Material& a, const Material& b) {
    return a.color == b.color && a.emission == b.emission && a.lit == b.lit && a.rim == b.rim &&
           a.transparent == b.transparent && a.doubleSided == b.doubleSided &&
           a.texture == b.texture;
}

} // namespace

MaterialRef SharedMaterial(const Material& values) {
    for (const MaterialRef& m : MaterialPool()) {
        if (SameLook(*m, values)) {
            return m;
        }
    }
    MaterialPool().push_back(std::make_shared<Material>(values));
    return MaterialPool().back();
}

void TrimSharedMaterials() {
    // A count of 1 means the pool holds the last reference.
    std::erase_if(MaterialPool(), [](const MaterialRef& m) { return m.use_count() == 1; });
}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    t.Field("shape", &MeshRenderer::shape);
    t.Field("sides", &MeshRenderer::sides);
    t.Field("rings", &MeshRenderer::rings);
    t.Field("innerRadius", &MeshRenderer::innerRadius);
    t.Field("outerRadius", &MeshRenderer::outerRadius);
    t.Field("length", &MeshRenderer::length);
    t.Field("turn", &MeshRenderer::turn);
    t.Field("rims", &MeshRenderer::rims);
    t.Field("shading", &MeshRenderer::shading);
    t.Field("color", &MeshRenderer::color);
    t.Field("emission", &MeshRenderer::emission);
    t.Field("lit", &MeshRenderer::lit);
    t.Field("rim", &MeshRenderer::rim);
    t.Field("rimColor", &MeshRenderer::rimColor);
    t.Field("transparent", &MeshRenderer::transparent);
    t.Field("doubleSided", &MeshRenderer::doubleSided);
}

PrimitiveShape MeshRenderer::Shape() const {
    PrimitiveShape s;
    s.kind = shape;
    s.sides = sides;
    s.rings = rings;
    s.innerRadius = innerRadius;
    s.outerRadius = outerRadius;
    s.length = length;
    s.rotationDegrees = turn;
    s.rims = rims;
    s.shading = shading;
    return s.Normalised();
}

const Material& MeshRenderer::sharedMaterial() {
    if (own_ != nullptr) {
        return *own_;
    }
    // Read once: while shared_ is held, later changes to color and the other fields do not reach
    // it.
    if (shared_ == nullptr) {
        Material values;
        values.color = color.Vec4();
        values.emission = emission;
        values.lit = lit;
        values.rim = glm::vec4(rimColor.r, rimColor.g, rimColor.b, rim);
        values.transparent = transparent;
        values.doubleSided = doubleSided;
        shared_ = SharedMaterial(values);
    }
    return *shared_;
}

Material& MeshRenderer::material() {
    // Cloned before shared_ is released, since the clone reads from it. After ShareMaterialOf,
    // own_ is common to the group, so a change made through here shows on all of it.
    if (own_ == nullptr) {
        own_ = sharedMaterial().Clone();
        shared_.reset();
    }
    return *own_;
}

void MeshRenderer::ShareMaterialOf(MeshRenderer& leader) {
    // Called for its effect: it makes sure leader.own_ exists before it is taken over.
    leader.material();
    own_ = leader.own_;
    shared_.reset();
}

void MeshRenderer::OnEnable() {
    activeIndex_ = ActiveList().size();
    ActiveList().push_back(this);
}

// With A, B, C enabled, disabling A moves C to slot 0 and leaves C, B. The check on the slot makes
// a call without a matching OnEnable do nothing.
void MeshRenderer::OnDisable() {
    auto& list = ActiveList();
    if (activeIndex_ < list.size() && list[activeIndex_] == this) {
        // Swap-remove keeps this O(1); draw order among opaque items does not matter and
        // transparent ones are sorted by distance anyway.
        list[activeIndex_] = list.back();
        list[activeIndex_]->activeIndex_ = activeIndex_;
        list.pop_back();
    }
}

const std::vector<MeshRenderer*>& MeshRenderer::Active() {
    return ActiveList();
}

} // namespace platform
