// The fourteen tunnel pieces as the tunnel lays them: each copy stands at its piece z (a
// "T2TH2" piece then rises by 5). A piece must fill exactly the 65 units centred on its z, so
// that pieces laid 65 apart join without a gap or an overlap and a piece removed once the
// ship is 35 past its z is already behind the follow camera; nothing of it may reach into the
// flight area (the ship's ±6 bounds plus its collider); and the pieces of one theme share one
// wall, so the joins are seamless.

#include "app/Runtime.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "ship/MYDeathBhindPlayer.h"
#include "ship/MYPlayerScript.h"
#include "tunnel/MYTunnel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kHalfLength = 32.5f;
constexpr float kFlightBound = 6.0f;
constexpr float kShipCollider = 1.0f;
constexpr float kTolerance = 0.01f;

struct PieceCase {
    const char* name;
    int theme;
};

const PieceCase kPieces[] = {{"t1t0", 0}, {"t1t1", 0}, {"t1t2", 0}, {"t1t3", 0}, {"t2t0", 1},
                             {"t2t1", 1}, {"t2t2", 1}, {"t3t0", 2}, {"t3t1", 2}, {"t3t2", 2},
                             {"t3t3", 2}, {"t3t4", 2}, {"t3t5", 2}, {"t3t6", 2}};

void PrintTo(const PieceCase& c, std::ostream* os) {
    *os << c.name;
}

// The wall's cross-section, which every piece of a theme must share.
struct WallProfile {
    int sides = 0;
    float turn = 0.0f;
    float innerRadius = 0.0f;
    float y = 0.0f; // world height of the wall's axis once laid
};

class TunnelPiecesTest : public ::testing::TestWithParam<PieceCase> {
protected:
    void SetUp() override {
        RegisterAllTypes();
        std::string error;
        ASSERT_TRUE(loader.LoadTemplates(error)) << error;
    }

    // A copy where the tunnel lays it, raised as the piece raises itself.
    platform::GameObject* Lay(const char* name) {
        const platform::Template* piece = loader.FindTemplate(name);
        if (piece == nullptr) {
            ADD_FAILURE() << "missing template " << name;
            return nullptr;
        }
        platform::GameObject* copy =
            world.Instantiate(*piece, piece->root->transform().Position(), glm::quat(1, 0, 0, 0));
        if (copy->CompareTag("T2TH2")) {
            copy->transform().Translate(glm::vec3(0.0f, MYTunnel::kRaise, 0.0f));
        }
        return copy;
    }

    static std::vector<platform::MeshRenderer*> Renderers(const platform::GameObject& piece) {
        std::vector<platform::MeshRenderer*> renderers;
        piece.GetComponentsInChildren(renderers);
        return renderers;
    }

    platform::SceneLoader loader{SKYREACH_ASSETS_DIR};
    platform::World world;
};

// Points spread over a triangle, corners included, so a face that crosses the flight area
// without a corner inside it is still caught.
template <class Visit> void SampleTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, Visit visit) {
    constexpr int kSteps = 6;
    for (int i = 0; i <= kSteps; ++i) {
        for (int j = 0; j <= kSteps - i; ++j) {
            const float u = static_cast<float>(i) / kSteps;
            const float v = static_cast<float>(j) / kSteps;
            visit(a + (b - a) * u + (c - a) * v);
        }
    }
}

TEST_P(TunnelPiecesTest, FillsItsSixtyFiveUnitsAndKeepsOutOfTheFlightArea) {
    const PieceCase piece = GetParam();
    platform::GameObject* copy = Lay(piece.name);
    ASSERT_NE(copy, nullptr);
    const float reach = kFlightBound + kShipCollider;
    float lowZ = std::numeric_limits<float>::max();
    float highZ = std::numeric_limits<float>::lowest();
    for (platform::MeshRenderer* r : Renderers(*copy)) {
        const glm::mat4 toWorld = r->gameObject().transform().LocalToWorld();
        const platform::MeshData mesh = platform::BuildPrimitive(r->Shape());
        std::vector<glm::vec3> placed(mesh.positions.size());
        std::transform(mesh.positions.begin(), mesh.positions.end(), placed.begin(),
                       [&](const glm::vec3& p) { return glm::vec3(toWorld * glm::vec4(p, 1)); });
        int intrusions = 0;
        glm::vec3 first{0.0f};
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            SampleTriangle(placed[mesh.indices[t]], placed[mesh.indices[t + 1]],
                           placed[mesh.indices[t + 2]], [&](const glm::vec3& p) {
                               lowZ = std::min(lowZ, p.z);
                               highZ = std::max(highZ, p.z);
                               if (std::abs(p.x) < reach && std::abs(p.y) < reach) {
                                   first = intrusions++ == 0 ? p : first;
                               }
                           });
        }
        EXPECT_EQ(intrusions, 0) << r->gameObject().Name() << " reaches into the flight area at ("
                                 << first.x << ", " << first.y << ", " << first.z << ")";
    }
    EXPECT_NEAR(lowZ, -kHalfLength, kTolerance) << "the piece must start half a length before z";
    EXPECT_NEAR(highZ, kHalfLength, kTolerance) << "and end half a length after it";
}

TEST_P(TunnelPiecesTest, SharesItsThemesWall) {
    const PieceCase piece = GetParam();
    auto profileOf = [&](const char* name) {
        WallProfile profile;
        platform::GameObject* copy = Lay(name);
        if (copy == nullptr) {
            return profile;
        }
        for (platform::MeshRenderer* r : Renderers(*copy)) {
            if (r->gameObject().Name() == "Wall") {
                profile = {r->sides, r->turn, r->innerRadius,
                           r->gameObject().transform().Position().y};
            }
        }
        return profile;
    };
    const WallProfile own = profileOf(piece.name);
    const PieceCase& first =
        *std::find_if(std::begin(kPieces), std::end(kPieces),
                      [&](const PieceCase& c) { return c.theme == piece.theme; });
    const WallProfile theirs = profileOf(first.name);
    ASSERT_GT(own.sides, 0) << piece.name << " has no object named \"Wall\"";
    EXPECT_EQ(own.sides, theirs.sides);
    EXPECT_FLOAT_EQ(own.turn, theirs.turn);
    EXPECT_FLOAT_EQ(own.innerRadius, theirs.innerRadius);
    EXPECT_NEAR(own.y, 0.0f, kTolerance) << "the wall's axis is the flight axis once laid";
}

INSTANTIATE_TEST_SUITE_P(Pieces, TunnelPiecesTest, ::testing::ValuesIn(kPieces),
                         [](const auto& test) { return std::string(test.param.name); });

// Kept on purpose: the power-up carries MYDeathBhindPlayer, so a missed one is removed once
// the ship is past it instead of piling up over a long session.
TEST(PowerUpTemplate, IsATriggerOnLayer14ThatGoesOnceTheShipIsPast) {
    RegisterAllTypes();
    platform::SceneLoader loader{SKYREACH_ASSETS_DIR};
    std::string error;
    ASSERT_TRUE(loader.LoadTemplates(error)) << error;
    const platform::Template* power = loader.FindTemplate("power2");
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->root->Layer(), MYPlayerScript::kPowerUpLayer);
    EXPECT_NE(power->root->GetComponent<MYDeathBhindPlayer>(), nullptr);
}

} // namespace
