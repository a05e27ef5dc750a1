#pragma once
// CPU-side meshes and the primitive builders every model of the game is made from.
//
// Conventions (the common engine's, so scene files read the same):
// - x right, y up, z forward; every primitive is centred on the origin.
// - Triangles are wound so that cross(b - a, c - a) points out of the visible side; the
//   renderer culls the other side unless a material is double-sided.
// - Box: edge 1. Quad: 1 x 1 in the xy plane, visible from -z (a camera looking down +z sees
//   it). Sphere: diameter 1. Cylinder: height 2 along y, radius 0.5. Cone: height 1 along y
//   (base at y = -0.5, tip at y = +0.5), base radius 0.5. Torus: ring around the y axis in the
//   xz plane. Tube: a hollow prism along z, centred, with open bores (the tunnel's piece
//   shape).
// - Low-sided shapes are flat shaded by default, since a hexagon with smoothed normals reads
//   as a blurry cylinder; from kSmoothFromSides sides on they are smooth.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace platform {

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

// Bounds used for culling: the box and a sphere around its centre that holds every vertex.
struct MeshBounds {
    Aabb box;
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};

struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;     // unit length, one per position
    std::vector<glm::vec2> uvs;         // one per position; (0, 0) is the image's bottom-left
    std::vector<std::uint32_t> indices; // triangle list

    std::size_t VertexCount() const { return positions.size(); }
    std::size_t TriangleCount() const { return indices.size() / 3; }
    // True when the arrays agree in size and every index names a vertex.
    bool IsValid() const;
    MeshBounds ComputeBounds() const;
};

enum class Shading { Auto, Flat, Smooth };
inline constexpr int kSmoothFromSides = 12;

enum class PrimitiveKind { Box, Quad, Sphere, Cylinder, Cone, Torus, Tube };

// A primitive described by value, so scene files and caches can name a mesh without
// building it. Fields a kind does not use are ignored (and left at their defaults by
// Normalised(), so equal shapes compare equal).
struct PrimitiveShape {
    PrimitiveKind kind = PrimitiveKind::Box;
    int sides = 24;            // around the axis: cylinder, cone, sphere, torus tube, tube
    int rings = 16;            // sphere latitude bands; torus segments around the ring
    float innerRadius = 0.15f; // torus: tube radius; tube: inner apothem
    float outerRadius = 0.5f;  // torus: ring radius; tube: outer apothem
    float length = 1.0f;       // tube length along z
    float rotationDegrees = 0; // tube: turn of the cross-section about z
    bool rims = true;          // tube: flat ring faces at both ends
    Shading shading = Shading::Auto;

    // Copy with unused fields reset and counts clamped to what the builders accept.
    PrimitiveShape Normalised() const;
    bool operator==(const PrimitiveShape&) const = default;
};

MeshData BuildBox();
MeshData BuildQuad();
// UV sphere; sides >= 3 around, rings >= 2 from pole to pole.
MeshData BuildSphere(int sides = 24, int rings = 16);
// Caps included. Flat shading puts the prism's corners on the 0.5 circle.
MeshData BuildCylinder(int sides = 24, Shading shading = Shading::Auto);
// Base cap included.
MeshData BuildCone(int sides = 24, Shading shading = Shading::Auto);
// ringRadius from the axis to the centre of the tube; tubeRadius of the tube itself.
MeshData BuildTorus(float ringRadius = 0.5f, float tubeRadius = 0.15f, int ringSegments = 32,
                    int tubeSides = 12);

// A tunnel segment: a hollow prism along z from -length/2 to +length/2. innerRadius and
// outerRadius are apothems, the distance from the axis to the middle of a flat wall, so
// innerRadius is the clearance a ship can rely on at every angle. With rotationDegrees 0
// the first corner sits on +x: a square corridor with a flat floor is sides 4 turned 45
// degrees, an octagonal hall sides 8 turned 22.5. The inner wall faces the axis, the outer
// wall faces away; rims close the ring between them at both ends (ribs need them; pieces
// that butt together may leave them off).
struct TubeParams {
    int sides = 4;
    float innerRadius = 8.0f;
    float outerRadius = 9.0f;
    float length = 1.0f;
    float rotationDegrees = 45.0f;
    bool rims = true;
    Shading shading = Shading::Auto;
};
MeshData BuildTube(const TubeParams& params);

// Builds any primitive from its description.
MeshData BuildPrimitive(const PrimitiveShape& shape);

} // namespace platform
