/*
 * Builds primitive meshes as plain arrays: a builder starts from an empty MeshData, appends
 * vertices through AddVertex, then joins them by index with AddTriangle or AddQuadIndices. Pieces
 * can be added one after another, as a cylinder adds its wall and two discs, because indices
 * follow on from the vertices already there. Corners are stored again wherever neighbouring faces
 * need another normal or uv. BuildPrimitive leads from a described shape to its builder through
 * Normalised().
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace platform {
namespace {

constexpr float kTwoPi = glm::two_pi<float>();

// With Auto, 11 sides come out flat and 12 smooth; an explicit choice ignores the count.
bool UseFlat(Shading shading, int sides) {
    if (shading == Shading::Auto) {
        return sides < kSmoothFromSides;
    }
    return shading == Shading::Flat;
}

// Grows all three arrays together, so their sizes stay equal as IsValid asks, and returns the new
// vertex's index. The normal may have any length but zero, so callers can pass raw cross products.
std::uint32_t AddVertex(MeshData& mesh, glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
    mesh.positions.push_back(position);
    mesh.normals.push_back(glm::normalize(normal));
    mesh.uvs.push_back(uv);
    return static_cast<std::uint32_t>(mesh.positions.size() - 1);
}

void AddTriangle(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// Two triangles a-b-c, a-c-d; the quad is visible from the side its corners run
// counter-clockwise.
void AddQuadIndices(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                    std::uint32_t d) {
    AddTriangle(mesh, a, b, c);
    AddTriangle(mesh, a, c, d);
}

// A flat quad with its own four vertices and one face normal taken from the winding.
void AddFlatQuad(MeshData& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    // a, b and c must not lie on one line, or the cross product is zero and has no direction to
    // normalise.
    const glm::vec3 normal = glm::cross(b - a, c - a);
    const std::uint32_t i = AddVertex(mesh, a, normal, {0, 0});
    AddVertex(mesh, b, normal, {1, 0});
    AddVertex(mesh, c, normal, {1, 1});
    AddVertex(mesh, d, normal, {0, 1});
    AddQuadIndices(mesh, i, i + 1, i + 2, i + 3);
}

glm::vec3 OnCircleXZ(float angle, float radius, float y) {
    return {std::cos(angle) * radius, y, std::sin(angle) * radius};
}

// A disc in the xz plane at height y facing up (+y) or down.
void AddDisc(MeshData& mesh, int sides, float radius, float y, bool up) {
    const glm::vec3 normal{0, up ? 1.0f : -1.0f, 0};
    const std::uint32_t centre = AddVertex(mesh, {0, y, 0}, normal, {0.5f, 0.5f});
    // Runs to i == sides, storing the first rim point twice, so the last triangle can use a + 1
    // without wrapping: 6 sides give 8 vertices and 6 triangles.
    for (int i = 0; i <= sides; ++i) {
        const float angle = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
        const glm::vec3 p = OnCircleXZ(angle, radius, y);
        AddVertex(mesh, p, normal, {0.5f + p.x, 0.5f + p.z});
    }
    for (int i = 0; i < sides; ++i) {
        const std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(i);
        // Angles grow from +x towards +z, which is clockwise seen from above.
        if (up) {
            AddTriangle(mesh, centre, a + 1, a);
        } else {
            AddTriangle(mesh, centre, a, a + 1);
        }
    }
}

} // namespace

// An empty mesh is valid: the sizes all match at 0 and all_of over no indices is true.
bool MeshData::IsValid() const {
    if (normals.size() != positions.size() || uvs.size() != positions.size()) {
        return false;
    }
    if (indices.size() % 3 != 0) {
        return false;
    }
    return std::all_of(indices.begin(), indices.end(),
                       [this](std::uint32_t i) { return i < positions.size(); });
}

// Needs two passes, as the sphere is centred on the finished box; it need not be the smallest
// sphere around the vertices. The unit box gives centre 0 and radius sqrt(0.75), about 0.866. An
// empty mesh gives zeroed bounds.
MeshBounds MeshData::ComputeBounds() const {
    MeshBounds bounds;
    if (positions.empty()) {
        return bounds;
    }
    // Starting from the default zeros would stretch the box to the origin for a mesh that lies
    // away from it.
    bounds.box.min = bounds.box.max = positions.front();
    for (const glm::vec3& p : positions) {
        bounds.box.min = glm::min(bounds.box.min, p);
        bounds.box.max = glm::max(bounds.box.max, p);
    }
    bounds.centre = (bounds.box.min + bounds.box.max) * 0.5f;
    for (const glm::vec3& p : positions) {
        bounds.radius = std::max(bounds.radius, glm::length(p - bounds.centre));
    }
    return bounds;
}

MeshData BuildBox() {
    MeshData mesh;
    const float h = 0.5f;
    // Each face listed counter-clockwise seen from outside.
    AddFlatQuad(mesh, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});     // +x
    AddFlatQuad(mesh, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}); // -x
    AddFlatQuad(mesh, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});     // +y
    AddFlatQuad(mesh, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}); // -y
    AddFlatQuad(mesh, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});     // +z
    AddFlatQuad(mesh, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}); // -z
    return mesh;
}

MeshData BuildQuad() {
    MeshData mesh;
    const float h = 0.5f;
    // Agrees with the order 0, 1, 2, 3 below: cross((0, 1, 0), (1, 1, 0)) is (0, 0, -1).
    const glm::vec3 normal{0, 0, -1};
    AddVertex(mesh, {-h, -h, 0}, normal, {0, 0});
    AddVertex(mesh, {-h, h, 0}, normal, {0, 1});
    AddVertex(mesh, {h, h, 0}, normal, {1, 1});
    AddVertex(mesh, {h, -h, 0}, normal, {1, 0});
    AddQuadIndices(mesh, 0, 1, 2, 3);
    return mesh;
}

// Lays rings + 1 rows of sides + 1 vertices from the top pole down, then joins neighbouring rows.
// The last column lies on the first but has u = 1, so the image does not run backwards across the
// seam. The defaults give 17 * 25 = 425 vertices and 24 * 30 = 720 triangles.
MeshData BuildSphere(int sides, int rings) {
    sides = std::max(sides, 3);
    // With one ring, both pole tests below would fail and no triangle would be made.
    rings = std::max(rings, 2);
    MeshData mesh;
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        const float polar = glm::pi<float>() * v; // 0 at the top
        for (int s = 0; s <= sides; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(sides);
            const float angle = kTwoPi * u;
            const glm::vec3 n{std::sin(polar) * std::cos(angle), std::cos(polar),
                              std::sin(polar) * std::sin(angle)};
            AddVertex(mesh, n * 0.5f, n, {u, 1.0f - v});
        }
    }
    const auto row = static_cast<std::uint32_t>(sides + 1);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            const std::uint32_t a =
                static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
            const std::uint32_t b = a + row;
            // The pole rows collapse to a point: one triangle each there, none degenerate.
            if (r != 0) {
                AddTriangle(mesh, a, a + 1, b);
            }
            if (r != rings - 1) {
                AddTriangle(mesh, a + 1, b + 1, b);
            }
        }
    }
    return mesh;
}

// A flat wall has separate quads that each carry the whole image; a smooth one shares its columns
// and wraps the image once around. The discs bring their own vertices, so the edge to the caps
// stays sharp either way.
MeshData BuildCylinder(int sides, Shading shading) {
    sides = std::max(sides, 3);
    MeshData mesh;
    const float r = 0.5f;
    if (UseFlat(shading, sides)) {
        for (int i = 0; i < sides; ++i) {
            const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
            const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(sides);
            AddFlatQuad(mesh, OnCircleXZ(a0, r, -1), OnCircleXZ(a0, r, 1), OnCircleXZ(a1, r, 1),
                        OnCircleXZ(a1, r, -1));
        }
    } else {
        const auto base = static_cast<std::uint32_t>(mesh.positions.size());
        for (int i = 0; i <= sides; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(sides);
            const glm::vec3 n = OnCircleXZ(kTwoPi * u, 1, 0);
            AddVertex(mesh, OnCircleXZ(kTwoPi * u, r, -1), n, {u, 0});
            AddVertex(mesh, OnCircleXZ(kTwoPi * u, r, 1), n, {u, 1});
        }
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(sides); ++i) {
            // Each column is pushed bottom then top, so column 3 is base + 6 and base + 7 and the
            // next one base + 8 and base + 9. Bottom, top, next top, next bottom faces outwards.
            const std::uint32_t a = base + i * 2;
            AddQuadIndices(mesh, a, a + 1, a + 3, a + 2);
        }
    }
    AddDisc(mesh, sides, r, 1, true);
    AddDisc(mesh, sides, r, -1, false);
    return mesh;
}

MeshData BuildCone(int sides, Shading shading) {
    sides = std::max(sides, 3);
    MeshData mesh;
    const float r = 0.5f;
    const glm::vec3 tip{0, 0.5f, 0};
    const bool flat = UseFlat(shading, sides);
    for (int i = 0; i < sides; ++i) {
        const float u0 = static_cast<float>(i) / static_cast<float>(sides);
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(sides);
        const glm::vec3 p0 = OnCircleXZ(kTwoPi * u0, r, -0.5f);
        const glm::vec3 p1 = OnCircleXZ(kTwoPi * u1, r, -0.5f);
        const glm::vec3 faceNormal = glm::cross(tip - p0, p1 - p0);
        // The slope normal of a cone with height 1 and radius 0.5: radial part 1, up part 0.5.
        const auto slope = [](float u) { return OnCircleXZ(kTwoPi * u, 1.0f, 0.5f); };
        // A cone's tip has no single normal, so each slice's copy takes the one from its middle: u
        // = 1/48 for the first of 24.
        const float uMid = (u0 + u1) * 0.5f;
        const std::uint32_t a = AddVertex(mesh, p0, flat ? faceNormal : slope(u0), {u0, 0});
        const std::uint32_t b = AddVertex(mesh, tip, flat ? faceNormal : slope(uMid), {uMid, 1});
        const std::uint32_t c = AddVertex(mesh, p1, flat ? faceNormal : slope(u1), {u1, 0});
        AddTriangle(mesh, a, b, c);
    }
    AddDisc(mesh, sides, r, -0.5f, false);
    return mesh;
}

// Sweeps a circle of tubeSides points around the y axis, repeating the first row and column at the
// end for the seams. Only the counts are clamped; the radii are used as given.
MeshData BuildTorus(float ringRadius, float tubeRadius, int ringSegments, int tubeSides) {
    ringSegments = std::max(ringSegments, 3);
    tubeSides = std::max(tubeSides, 3);
    MeshData mesh;
    for (int i = 0; i <= ringSegments; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(ringSegments);
        const glm::vec3 out = OnCircleXZ(kTwoPi * u, 1, 0);
        for (int j = 0; j <= tubeSides; ++j) {
            const float v = static_cast<float>(j) / static_cast<float>(tubeSides);
            const float phi = kTwoPi * v;
            const glm::vec3 n = out * std::cos(phi) + glm::vec3{0, std::sin(phi), 0};
            AddVertex(mesh, out * ringRadius + n * tubeRadius, n, {u, v});
        }
    }
    const auto row = static_cast<std::uint32_t>(tubeSides + 1);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(ringSegments); ++i) {
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(tubeSides); ++j) {
            const std::uint32_t a = i * row + j;
            const std::uint32_t b = a + row;
            AddQuadIndices(mesh, a, a + 1, b + 1, b);
        }
    }
    return mesh;
}

namespace {

// Corner k of the tube's cross-section at the given apothem.
glm::vec2 TubeCorner(const TubeParams& p, float apothem, int k) {
    const float step = kTwoPi / static_cast<float>(p.sides);
    // k may equal sides: a full turn lands on corner 0 again, within rounding.
    const float angle = glm::radians(p.rotationDegrees) + step * static_cast<float>(k);
    // Corners lie further out than wall middles. 4 sides at apothem 8 give 8 / cos(45 degrees),
    // about 11.31, and a 45 degree turn puts corner 0 at (8, 8). Three or more sides keep the
    // cosine at 0.5 or above.
    const float circumradius = apothem / std::cos(step * 0.5f);
    return {std::cos(angle) * circumradius, std::sin(angle) * circumradius};
}

// One wall (inner or outer) of the tube. Corners run counter-clockwise around +z, so the
// winding below faces outwards; the inner wall swaps it to face the axis.
void AddTubeWall(MeshData& mesh, const TubeParams& p, float apothem, bool inner, bool flat) {
    const float z0 = -p.length * 0.5f;
    const float z1 = p.length * 0.5f;
    // Normals and winding must turn over together: this flips the normals, the inner branch below
    // the winding.
    const float facing = inner ? -1.0f : 1.0f;
    for (int k = 0; k < p.sides; ++k) {
        const glm::vec2 c0 = TubeCorner(p, apothem, k);
        const glm::vec2 c1 = TubeCorner(p, apothem, k + 1);
        const glm::vec2 mid = (c0 + c1) * 0.5f;
        const glm::vec3 n0 = flat ? glm::vec3(mid, 0) : glm::vec3(c0, 0);
        const glm::vec3 n1 = flat ? glm::vec3(mid, 0) : glm::vec3(c1, 0);
        const float u0 = static_cast<float>(k) / static_cast<float>(p.sides);
        const float u1 = static_cast<float>(k + 1) / static_cast<float>(p.sides);
        const std::uint32_t i = AddVertex(mesh, {c0, z0}, n0 * facing, {u0, 0});
        AddVertex(mesh, {c1, z0}, n1 * facing, {u1, 0});
        AddVertex(mesh, {c1, z1}, n1 * facing, {u1, 1});
        AddVertex(mesh, {c0, z1}, n0 * facing, {u0, 1});
        if (inner) {
            AddQuadIndices(mesh, i, i + 3, i + 2, i + 1);
        } else {
            AddQuadIndices(mesh, i, i + 1, i + 2, i + 3);
        }
    }
}

// The flat ring between the walls at one end, facing +z or -z.
void AddTubeRim(MeshData& mesh, const TubeParams& p, bool front) {
    const float z = front ? p.length * 0.5f : -p.length * 0.5f;
    for (int k = 0; k < p.sides; ++k) {
        // One quad per side between matching corners, flat whatever p.shading says. The branches
        // go round it in opposite directions, which sets the side it faces.
        const glm::vec3 i0{TubeCorner(p, p.innerRadius, k), z};
        const glm::vec3 i1{TubeCorner(p, p.innerRadius, k + 1), z};
        const glm::vec3 o0{TubeCorner(p, p.outerRadius, k), z};
        const glm::vec3 o1{TubeCorner(p, p.outerRadius, k + 1), z};
        if (front) {
            AddFlatQuad(mesh, i0, o0, o1, i1);
        } else {
            AddFlatQuad(mesh, i0, i1, o1, o0);
        }
    }
}

} // namespace

// The helpers use their values unchecked, so a copy is clamped first: inner 8 with outer 5 becomes
// outer 8.
MeshData BuildTube(const TubeParams& params) {
    TubeParams p = params;
    p.sides = std::max(p.sides, 3);
    p.innerRadius = std::max(p.innerRadius, 0.0f);
    p.outerRadius = std::max(p.outerRadius, p.innerRadius);
    const bool flat = UseFlat(p.shading, p.sides);
    MeshData mesh;
    AddTubeWall(mesh, p, p.innerRadius, true, flat);
    AddTubeWall(mesh, p, p.outerRadius, false, flat);
    // At equal radii a rim quad has no area, so its cross product could not give a normal.
    if (p.rims && p.outerRadius > p.innerRadius) {
        AddTubeRim(mesh, p, true);
        AddTubeRim(mesh, p, false);
    }
    return mesh;
}

// Starts from the defaults and copies only what the kind uses, so a box with sides 5 equals one
// with sides 24. The limits match the builders': a 1-sided sphere equals the 3-sided one it is
// built as. A field a builder starts to use must be copied here too, or shapes differing only in
// it would compare equal and share a cached mesh.
PrimitiveShape PrimitiveShape::Normalised() const {
    const PrimitiveShape defaults;
    PrimitiveShape s = defaults;
    s.kind = kind;
    switch (kind) {
    case PrimitiveKind::Box:
    case PrimitiveKind::Quad:
        break;
    case PrimitiveKind::Sphere:
        s.sides = std::max(sides, 3);
        s.rings = std::max(rings, 2);
        break;
    case PrimitiveKind::Cylinder:
    case PrimitiveKind::Cone:
        s.sides = std::max(sides, 3);
        s.shading = shading;
        break;
    case PrimitiveKind::Torus:
        s.sides = std::max(sides, 3);
        s.rings = std::max(rings, 3);
        s.innerRadius = innerRadius;
        s.outerRadius = outerRadius;
        break;
    case PrimitiveKind::Tube:
        s.sides = std::max(sides, 3);
        s.innerRadius = std::max(innerRadius, 0.0f);
        s.outerRadius = std::max(outerRadius, s.innerRadius);
        s.length = length;
        s.rotationDegrees = rotationDegrees;
        s.rims = rims;
        s.shading = shading;
        break;
    }
    return s;
}

MeshData BuildPrimitive(const PrimitiveShape& shape) {
    const PrimitiveShape s = shape.Normalised();
    switch (s.kind) {
    case PrimitiveKind::Box:
        return BuildBox();
    case PrimitiveKind::Quad:
        return BuildQuad();
    case PrimitiveKind::Sphere:
        return BuildSphere(s.sides, s.rings);
    case PrimitiveKind::Cylinder:
        return BuildCylinder(s.sides, s.shading);
    case PrimitiveKind::Cone:
        return BuildCone(s.sides, s.shading);
    case PrimitiveKind::Torus:
        // Ring values come before tube values, so outerRadius precedes innerRadius and rings
        // precedes sides; a swap would still compile.
        return BuildTorus(s.outerRadius, s.innerRadius, s.rings, s.sides);
    case PrimitiveKind::Tube:
        return BuildTube({s.sides, s.innerRadius, s.outerRadius, s.length, s.rotationDegrees,
                          s.rims, s.shading});
    }
    // Reached only if kind holds a value outside the enumerators, such as one cast from an
    // integer.
    return BuildBox();
}

} // namespace platform
