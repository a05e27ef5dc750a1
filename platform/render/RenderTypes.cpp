/*
 * Tells the type registry the names and numbers of the rendering enumerations, then the component
 * types under their names. The numbers are written out as literals and not taken from the
 * enumerators, so whoever reorders or extends one of these enumerations has to bring its table
 * here into line by hand.
 */
#include "platform/render/RenderTypes.h"

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ScreenTint.h"

namespace platform {

void RegisterRenderTypes(TypeRegistry& registry) {
    registry.Enum<PrimitiveKind>("PrimitiveKind", {{"Box", 0},
                                                   {"Quad", 1},
                                                   {"Sphere", 2},
                                                   {"Cylinder", 3},
                                                   {"Cone", 4},
                                                   {"Torus", 5},
                                                   {"Tube", 6}});
    registry.Enum<Shading>("Shading", {{"Auto", 0}, {"Flat", 1}, {"Smooth", 2}});
    registry.Enum<ClearMode>("ClearMode", {{"Color", 0}, {"DepthOnly", 1}, {"Nothing", 2}});
    registry.Enum<FogMode>(
        "FogMode", {{"Off", 0}, {"Linear", 1}, {"Exponential", 2}, {"ExponentialSquared", 3}});
    registry.Register<MeshRenderer>("MeshRenderer");
    registry.Register<Camera>("Camera");
    registry.Register<ScreenTint>("ScreenTint");
}

} // namespace platform
