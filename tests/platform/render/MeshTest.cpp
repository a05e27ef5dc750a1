/*
 * Checks the mesh builders by the geometry they produce rather than by stored vertex lists. Each
 * primitive is built from a table row and tested for triangle count, bounds, unit normals and
 * winding that agrees with those normals. Tubes get closer checks of the inner clearance, the
 * direction each wall faces and the flat floor. The remaining tests cover default shading, clamped
 * sizes, shape descriptions that must match direct builder calls, and meshes that must be refused.
 * The triangle helpers index without bounds checks, so validity is asserted before they run.
 */
#include "common/CaseName.h"
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "platform/render/Mesh.h"

namespace platform {
namespace {

constexpr float kEps = 1e-4f;

// Left unnormalised on purpose: the length is twice the triangle's area, which is how a degenerate
// triangle is found. The direction follows the order of the indices, so reversing the winding
// flips it.
glm::vec3 FaceNormal(const MeshData& m, std::size_t t) {
    const glm::vec3& a = m.positions[m.indices[t * 3]];
    const glm::vec3& b = m.positions[m.indices[t * 3 + 1]];
    const glm::vec3& c = m.positions[m.indices[t * 3 + 2]];
    return glm::cross(b - a, c - a);
}

glm::vec3 FaceCentre(const MeshData& m, std::size_t t) {
    return (m.positions[m.indices[t * 3]] + m.positions[m.indices[t * 3 + 1]] +
            m.positions[m.indices[t * 3 + 2]]) /
           3.0f;
}

// Every triangle has area, and its winding agrees with the normals of its three vertices
// (the visible side is the side the normals point to).
void ExpectWindingMatchesNormals(const MeshData& m) {
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        const glm::vec3 face = FaceNormal(m, t);
        // This must come before the normalize below, which would divide by zero for a triangle
        // without area. A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_GT(glm::length(face), 1e-7f) << "degenerate triangle " << t;
        for (int k = 0; k < 3; ++k) {
            const glm::vec3& n = m.normals[m.indices[t * 3 + k]];
            // Smooth normals lean away from the flat face, so only rough agreement is asked for:
            // 0.1 allows an angle of up to about 84 degrees.
            ASSERT_GT(glm::dot(glm::normalize(face), n), 0.1f) << "triangle " << t;
        }
    }
}

// The builder is stored as a function, so the mesh is made when its test runs and not while the
// cases are registered. An empty inside function skips the outward check, as for the quad, which
// encloses nothing, and the corridor, whose inner wall faces its axis.
struct PrimitiveCase {
    std::string name;
    std::function<MeshData()> build;
    std::size_t triangles;
    glm::vec3 min;
    glm::vec3 max;
    // For shapes around the origin: the point a surface's normal must face away from.
    std::function<glm::vec3(glm::vec3)> inside;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PrimitiveCase& c, std::ostream* out) {
    *out << c.name;
}

// Ignores its argument and takes one only to share a signature with TorusCore.
glm::vec3 Origin(glm::vec3) {
    return glm::vec3(0.0f);
}

// The torus tube's centre line nearest to a surface point.
glm::vec3 TorusCore(glm::vec3 p) {
    // The 0.5 must equal the ring radius given to BuildTorus in the table. The normalize is well
    // defined because that torus stays at least 0.5 - 0.15 = 0.35 away from the y axis.
    return glm::normalize(glm::vec3(p.x, 0.0f, p.z)) * 0.5f;
}

class PrimitiveTest : public testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, CountsBoundsAndNormals) {
    const PrimitiveCase& c = GetParam();
    const MeshData mesh = c.build();
    ASSERT_TRUE(mesh.IsValid());
    EXPECT_EQ(mesh.TriangleCount(), c.triangles);
    const MeshBounds bounds = mesh.ComputeBounds();
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(bounds.box.min[axis], c.min[axis], kEps) << "axis " << axis;
        EXPECT_NEAR(bounds.box.max[axis], c.max[axis], kEps) << "axis " << axis;
    }
    for (const glm::vec3& p : mesh.positions) {
        EXPECT_LE(glm::length(p - bounds.centre), bounds.radius + kEps);
    }
    for (const glm::vec3& n : mesh.normals) {
        ASSERT_NEAR(glm::length(n), 1.0f, kEps);
    }
    ExpectWindingMatchesNormals(mesh);
    for (std::size_t i = 0; i < mesh.VertexCount(); ++i) {
        const glm::vec3 p = mesh.positions[i];
        // A vertex lying on the inside point itself has no outward direction, and its dot product
        // of zero would fail the check.
        if (c.inside && glm::length(p - c.inside(p)) > kEps) {
            ASSERT_GT(glm::dot(mesh.normals[i], p - c.inside(p)), 0.0f) << "vertex " << i;
        }
    }
}

// The corners nearest the z axis are 60 degrees from x, so they reach 0.5 * sin 60, about 0.433,
// while x still reaches 0.5.
const float kHex = std::sqrt(3.0f) / 4.0f; // z extent of a hexagon with corners on 0.5

// The counts follow from the shapes. A sphere of 24 by 16 has 14 middle rows of 48 triangles and
// two pole rows of 24, which is 24 * 30. A capped cylinder needs four triangles a side, a cone
// two, and the torus two for each of its 32 * 12 cells.
INSTANTIATE_TEST_SUITE_P(
    Primitives, PrimitiveTest,
    testing::Values(
        PrimitiveCase{"Box", [] { return BuildBox(); }, 12, glm::vec3(-0.5f), glm::vec3(0.5f),
                      Origin},
        PrimitiveCase{
            "Quad", [] { return BuildQuad(); }, 2, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, nullptr},
        PrimitiveCase{"Sphere", [] { return BuildSphere(24, 16); }, 24 * 30, glm::vec3(-0.5f),
                      glm::vec3(0.5f), Origin},
        PrimitiveCase{"SmoothCylinder",
                      [] { return BuildCylinder(24); },
                      96,
                      {-0.5f, -1, -0.5f},
                      {0.5f, 1, 0.5f},
                      Origin},
        PrimitiveCase{"HexPrism",
                      [] { return BuildCylinder(6); },
                      24,
                      {-0.5f, -1, -kHex},
                      {0.5f, 1, kHex},
                      Origin},
        PrimitiveCase{"Cone",
                      [] { return BuildCone(24); },
                      48,
                      {-0.5f, -0.5f, -0.5f},
                      {0.5f, 0.5f, 0.5f},
                      Origin},
        PrimitiveCase{"FlatCone",
                      [] { return BuildCone(4, Shading::Flat); },
                      8,
                      {-0.5f, -0.5f, -0.5f},
                      {0.5f, 0.5f, 0.5f},
                      Origin},
        PrimitiveCase{"Torus",
                      [] { return BuildTorus(0.5f, 0.15f, 32, 12); },
                      32 * 12 * 2,
                      {-0.65f, -0.15f, -0.65f},
                      {0.65f, 0.15f, 0.65f},
                      TorusCore},
        PrimitiveCase{"SquareCorridor",
                      [] {
                          // Each of the four sides has two triangles on the inner wall, two on the
                          // outer and two on each rim, 32 in all. Turned by 45 degrees the flats
                          // face the axes, so the bounds are the outer radius of 9 and half the
                          // length.
                          return BuildTube({4, 8.0f, 9.0f, 65.0f, 45.0f, true});
                      },
                      32,
                      {-9, -9, -32.5f},
                      {9, 9, 32.5f},
                      nullptr}),
    [](const testing::TestParamInfo<PrimitiveCase>& p) { return p.param.name; });

TEST(PrimitiveTest, LowSidedShapesAreFlatShadedByDefault) {
    // Flat: each side face has its own vertices and every vertex of a face shares its normal.
    const MeshData hex = BuildCylinder(6);
    const MeshData round = BuildCylinder(24);
    const auto sideNormalsDiffer = [](const MeshData& m) {
        // Only the first triangle is read, so the builder must put a side face first. A triangle
        // from a flat cap would have equal normals under either shading.
        const glm::vec3 first = m.normals[m.indices[0]];
        return glm::length(m.normals[m.indices[1]] - first) > kEps ||
               glm::length(m.normals[m.indices[2]] - first) > kEps;
    };
    // Six sides default to flat and 24 to smooth. The last two checks show that an explicit
    // shading overrides the default both ways.
    EXPECT_FALSE(sideNormalsDiffer(hex));
    EXPECT_TRUE(sideNormalsDiffer(round));
    EXPECT_TRUE(sideNormalsDiffer(BuildCylinder(6, Shading::Smooth)));
    EXPECT_FALSE(sideNormalsDiffer(BuildCylinder(24, Shading::Flat)));
}

struct TubeCase {
    int sides;
    float rotation;
    Shading shading;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const TubeCase& c, std::ostream* out) {
    *out << "sides " << skyreach_test::Shown(c.sides) << ", "
         << "rotation " << skyreach_test::Shown(c.rotation) << ", "
         << "shading " << skyreach_test::Shown(c.shading);
}

class TubeTest : public testing::TestWithParam<TubeCase> {};

// The inner wall is the tunnel's clearance: no vertex inside it, every flat exactly at it,
// facing the axis; the outer wall faces away; rims face along the axis.
TEST_P(TubeTest, InnerClearanceAndFacing) {
    const TubeCase c = GetParam();
    const float inner = 7.5f;
    const float outer = 8.5f;
    const MeshData mesh = BuildTube({c.sides, inner, outer, 6.5f, c.rotation, true, c.shading});
    // Vertices sit on the corners, beyond the apothem by the same factor on both walls.
    const float cornerFactor = 1.0f / std::cos(glm::pi<float>() / static_cast<float>(c.sides));
    ASSERT_TRUE(mesh.IsValid());
    ExpectWindingMatchesNormals(mesh);
    for (std::size_t i = 0; i < mesh.VertexCount(); ++i) {
        const glm::vec3 p = mesh.positions[i];
        const glm::vec3 n = mesh.normals[i];
        const float radial = glm::length(glm::vec2(p));
        ASSERT_GE(radial, inner - kEps);
        ASSERT_NEAR(glm::length(n), 1.0f, kEps);
        // Rim normals point along z and wall normals have no z part, so any limit between 0 and 1
        // tells them apart.
        if (std::abs(n.z) > 0.5f) {
            EXPECT_NEAR(n.z, p.z > 0 ? 1.0f : -1.0f, kEps) << "rim " << i;
        } else if (radial < (inner + outer) * 0.5f * cornerFactor) {
            EXPECT_LT(glm::dot(glm::vec2(n), glm::vec2(p)), 0.0f) << "inner wall " << i;
        } else {
            EXPECT_GT(glm::dot(glm::vec2(n), glm::vec2(p)), 0.0f) << "outer wall " << i;
        }
        // Vertices lie only on the two end planes, at half the length of 6.5.
        EXPECT_NEAR(std::abs(p.z), 3.25f, kEps);
    }
    // Each inner flat lies at the inner apothem from the axis.
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const glm::vec3 face = glm::normalize(FaceNormal(mesh, t));
        const glm::vec3 centre = FaceCentre(mesh, t);
        // Picks the inner wall by face normals: no z part, and pointing back towards the axis.
        // Face normals work for the smooth tube as well, where vertex normals are not square to
        // the flats.
        if (std::abs(face.z) < kEps && glm::dot(glm::vec2(face), glm::vec2(centre)) < 0) {
            // The normal points inwards, so the negated dot product is the distance from the axis
            // to the face's plane. Any point of the plane gives the same value, so both triangles
            // of a flat must give 7.5.
            EXPECT_NEAR(-glm::dot(face, centre), inner, 1e-3f) << "triangle " << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TubeTest,
                         testing::Values(TubeCase{4, 45.0f, Shading::Auto},
                                         TubeCase{8, 22.5f, Shading::Auto},
                                         TubeCase{6, 0.0f, Shading::Auto},
                                         TubeCase{24, 0.0f, Shading::Flat},
                                         TubeCase{24, 0.0f, Shading::Auto}));

TEST(TubeTest, SquareCorridorAndOctagonHaveFlatFloorAndWalls) {
    // The rotation is half the angle between corners, 90 / 2 and 45 / 2, which turns a flat
    // instead of a corner to the bottom.
    for (const auto& [sides, rotation] : {std::pair{4, 45.0f}, std::pair{8, 22.5f}}) {
        const MeshData mesh = BuildTube({sides, 8.0f, 9.0f, 10.0f, rotation, false});
        int floorVertices = 0;
        for (std::size_t i = 0; i < mesh.VertexCount(); ++i) {
            const glm::vec3 n = mesh.normals[i];
            // The floor is the inner wall below the axis facing up (the outer roof faces up too).
            if (glm::length(n - glm::vec3(0, 1, 0)) < kEps && mesh.positions[i].y < 0) {
                EXPECT_NEAR(mesh.positions[i].y, -8.0f, kEps);
                ++floorVertices;
            }
        }
        // A flat-shaded floor is one quad with four vertices of its own, so another count means
        // that the floor is missing, shared or split.
        EXPECT_EQ(floorVertices, 4) << sides << " sides";
    }
}

TEST(TubeTest, RimsCanBeLeftOffAndBadSizesAreClamped) {
    EXPECT_EQ(BuildTube({4, 8.0f, 9.0f, 1.0f, 45.0f, false}).TriangleCount(), 16u);
    // Two sides are raised to three, and the outer radius of 3 is brought level with the inner
    // one. Rims would have no width then, so they are left out although asked for, leaving 3 * 4 =
    // 12 triangles.
    const MeshData odd = BuildTube({2, 5.0f, 3.0f, 1.0f, 0.0f, true});
    EXPECT_TRUE(odd.IsValid());
    EXPECT_EQ(odd.TriangleCount(), 12u); // three sides, two walls at the same size, no rims
}

TEST(PrimitiveShapeTest, NormalisedIgnoresFieldsTheKindDoesNotUse) {
    PrimitiveShape a;
    a.kind = PrimitiveKind::Box;
    PrimitiveShape b = a;
    b.sides = 7;
    b.length = 3;
    // Normalising makes equal shapes compare equal, so leftover values in unused fields do not
    // tell two boxes apart. For a tube the same two fields matter.
    EXPECT_EQ(a.Normalised(), b.Normalised());
    a.kind = b.kind = PrimitiveKind::Tube;
    EXPECT_NE(a.Normalised(), b.Normalised());
    b.sides = 0;
    EXPECT_EQ(b.Normalised().sides, 3);
}

TEST(PrimitiveShapeTest, BuildPrimitiveMatchesTheBuilders) {
    PrimitiveShape tube;
    tube.kind = PrimitiveKind::Tube;
    tube.sides = 8;
    tube.innerRadius = 7;
    tube.outerRadius = 8;
    tube.length = 65;
    tube.rotationDegrees = 22.5f;
    EXPECT_EQ(BuildPrimitive(tube).positions,
              BuildTube({8, 7.0f, 8.0f, 65.0f, 22.5f, true}).positions);
    PrimitiveShape torus;
    torus.kind = PrimitiveKind::Torus;
    // For a torus, outerRadius is the radius of the ring and innerRadius that of the tube around
    // it. The counts change places in the call: rings comes before sides.
    torus.outerRadius = 0.4f;
    torus.innerRadius = 0.1f;
    torus.sides = 8;
    torus.rings = 20;
    EXPECT_EQ(BuildPrimitive(torus).positions, BuildTorus(0.4f, 0.1f, 20, 8).positions);
}

TEST(MeshDataTest, InvalidMeshesAreRecognised) {
    MeshData mesh = BuildBox();
    // Three indices are added so that the count stays a multiple of three and only the one out of
    // range can make the mesh invalid.
    mesh.indices.push_back(1000);
    mesh.indices.push_back(0);
    mesh.indices.push_back(1);
    EXPECT_FALSE(mesh.IsValid());
    mesh = BuildBox();
    // Positions and normals are matched by index, so there must be one normal for each vertex.
    mesh.normals.pop_back();
    EXPECT_FALSE(mesh.IsValid());
}

} // namespace
} // namespace platform
