#pragma once
// Draws a primitive mesh at its object's placement with a material described in scene data.
// Renderers with equal material values share one material object, so they batch; a component
// that changes its object's look calls material(), which gives this renderer its own copy
// from then on.

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"
#include "platform/scene/FieldTypes.h"
#include "platform/scene/TypeRegistry.h"

#include <vector>

namespace platform {

class MeshRenderer : public Component {
public:
    // The mesh.
    PrimitiveKind shape = PrimitiveKind::Box;
    int32_t sides = 24;
    int32_t rings = 16;
    float innerRadius = 0.15f;
    float outerRadius = 0.5f;
    float length = 1.0f;
    float turn = 0.0f; // tube: turn of the cross-section about z, degrees
    bool rims = true;
    Shading shading = Shading::Auto;
    // The material.
    Color color;
    float emission = 0.0f;
    bool lit = true;
    // Rim light strength (0 none) and colour; see Material::rim.
    float rim = 0.0f;
    Color rimColor;
    bool transparent = false;
    bool doubleSided = false;

    static void Describe(TypeBuilder<MeshRenderer>& t);

    // The shared material of every renderer with these values (until material() is called).
    const Material& sharedMaterial();
    // This renderer's own material, copied from the shared one on first use.
    Material& material();
    bool HasOwnMaterial() const { return own_ != nullptr; }
    // From now on draws with `leader`'s own material (made for it first if need be), so a
    // group of renderers changes its look as one and still batches as one.
    void ShareMaterialOf(MeshRenderer& leader);
    PrimitiveShape Shape() const;

    void OnEnable() override;
    void OnDisable() override;

    // Every enabled renderer on an active object, in the order they were switched on.
    static const std::vector<MeshRenderer*>& Active();

private:
    friend class RenderSystem;
    MaterialRef shared_;
    MaterialRef own_;
    size_t activeIndex_ = 0;
    // The mesh handle as the render system last resolved it, and for which renderer.
    MeshHandle mesh_{};
    const void* meshOwner_ = nullptr;
};

// Equal material values give the same material object, for batching.
MaterialRef SharedMaterial(const Material& values);
// Drops materials no renderer uses any more (called between scenes).
void TrimSharedMaterials();

} // namespace platform
