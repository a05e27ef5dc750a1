#pragma once
// How the GL renderer shades its surfaces. A renderer asks its shading to make current the
// program for each batch (Use) after telling it the camera (SetView); the shading sets that
// program's values. Include only from GL backends, with the context current.
//
// The game's shading (MakeSurfaceShading) builds a small program for each kind of surface
// it meets instead of one program that branches on the material: a software rasteriser runs
// every side of such a branch for every pixel, so each pixel would pay for lighting, rim, all
// fog formulas and a texture fetch whatever it shows. A kind is what the material and the
// camera need (lit or not, rim light, texture, fog formula) and whether the mesh is flat:
// the faces of a flat mesh have one normal, so their light is worked out exactly per vertex
// and costs a pixel nothing. Programs are built at their first use; in practice a scene needs
// three or four. Values a whole surface shares are worked out once on the CPU (the colour
// under ambient and emission, the colour under the key light, fog constants).

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "platform/render/CameraMath.h"
#include "platform/render/Material.h"

namespace platform {

// What one camera gives every surface it draws.
struct SurfaceView {
    glm::mat4 viewProjection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 lightDirection{0.0f, -1.0f, 0.0f}; // unit, the way the light travels
    glm::vec3 lightColor{1.0f};
    float ambient = 0.0f;
    Fog fog;
    glm::vec4 tint{0.0f, 0.0f, 0.0f, 1.0f}; // every colour becomes rgb * tint.a + tint.rgb
};

// One batch's surface: its material, whether a texture of its own is bound on unit 0 (else
// the renderer binds a white texel, and an untextured program reads none), and whether every
// triangle of its mesh has one normal at its three corners.
struct Surface {
    const Material* material = nullptr;
    bool textured = false;
    bool flatMesh = false;
};

class GlSurfaceShading {
public:
    virtual ~GlSurfaceShading() = default;
    // False, with an error in the log, when the shading cannot start (a shading that builds
    // its programs ahead cannot build them).
    virtual bool Init() = 0;
    // A camera's values, for the surfaces used after it. Materials may have changed since the
    // last view (a fading colour), so each is set again after a new view.
    virtual void SetView(const SurfaceView& view) = 0;
    // Makes current the program drawing `surface` under the last view, with its values set.
    // False when that program cannot be built (said once in the log): skip the batch.
    virtual bool Use(const Surface& surface) = 0;
    // Programs built so far.
    virtual int ProgramCount() const = 0;
};

// The game's shading: a program per kind of surface, built at its first use.
std::unique_ptr<GlSurfaceShading> MakeSurfaceShading();

// The same 3D vertex inputs for every program: position, normal and texture coordinate per
// vertex, a world matrix per instance (a mat4 takes four locations).
inline constexpr std::uint32_t kSurfacePositionLocation = 0;
inline constexpr std::uint32_t kSurfaceNormalLocation = 1;
inline constexpr std::uint32_t kSurfaceUvLocation = 2;
inline constexpr std::uint32_t kSurfaceWorldLocation = 3;

// A colour brighter than the screen shows, scaled down as a whole so its hue stays (an amber
// light stays amber instead of turning yellow); what every program does to a lit result.
glm::vec3 ScaledToScreen(glm::vec3 rgb);

} // namespace platform
