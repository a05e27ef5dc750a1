// The eight ship models as the game dresses the ship object with them: a copy starts where
// Ship0 stands, joins the ship object keeping its world placement, then takes the model's
// tilt (A, 0, 0) and scale (S, S, S). The ship object flies along +z at its steady attitude
// (pitch 20, turned 180 about y, no roll); there every model must fit inside the ship's
// collider, be about as wide as the others, point its nose forward and show its engine glow
// to the follow camera behind it.

#include "app/Runtime.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct ShipCase {
    int id;
    float tilt;  // degrees about the model's x, after it joins the ship object
    float scale; // uniform
};

// The tilt and scale the game gives each model.
constexpr ShipCase kShips[] = {{0, 0.0f, 1.0f},   {1, 270.0f, 5.0f}, {2, 270.0f, 5.0f},
                               {3, 280.0f, 7.0f}, {4, 270.0f, 5.0f}, {5, 275.0f, 6.0f},
                               {6, 275.0f, 7.0f}, {7, 280.0f, 5.0f}};

const glm::vec3 kSteadyAttitude{20.0f, 180.0f, 0.0f};
constexpr float kColliderRadius = 1.0f;
constexpr size_t kMaxParts = 20;

std::string TemplateName(int id) {
    return "Ship" + std::to_string(id);
}

struct Extent {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{std::numeric_limits<float>::lowest()};
    void Add(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    glm::vec3 Centre() const { return (min + max) * 0.5f; }
};

// One mesh of a dressed model, in world space.
struct PlacedPart {
    std::string name;
    float emission = 0.0f;
    glm::vec3 centre{0.0f};
    float farthest = 0.0f; // from the ship object's origin
    Extent extent;
};

class ShipTemplatesTest : public ::testing::TestWithParam<ShipCase> {
protected:
    void SetUp() override {
        RegisterAllTypes();
        std::string error;
        ASSERT_TRUE(loader.LoadTemplates(error)) << error;
        player = world.CreateObject("Player");
        player->transform().SetEulerAngles(kSteadyAttitude);
    }

    // What the game does when the run starts with this ship selected.
    platform::GameObject* Dress(const ShipCase& ship) {
        const platform::Template* stand = loader.FindTemplate("Ship0");
        const platform::Template* model = loader.FindTemplate(TemplateName(ship.id));
        if (stand == nullptr || model == nullptr) {
            ADD_FAILURE() << "missing template " << TemplateName(ship.id) << " or Ship0";
            return nullptr;
        }
        const platform::Transform& at = stand->root->transform();
        platform::GameObject* copy = world.Instantiate(*model, at.Position(), at.Rotation());
        copy->transform().SetParent(&player->transform(), true);
        copy->transform().SetLocalEulerAngles({ship.tilt, 0.0f, 0.0f});
        copy->transform().SetLocalScale(glm::vec3(ship.scale));
        return copy;
    }

    // Every vertex of every mesh through its object's placement.
    std::vector<PlacedPart> Place(const platform::GameObject& model) const {
        std::vector<platform::MeshRenderer*> renderers;
        model.GetComponentsInChildren(renderers);
        const glm::vec3 origin = player->transform().Position();
        std::vector<PlacedPart> parts;
        for (platform::MeshRenderer* r : renderers) {
            const glm::mat4 toWorld = r->gameObject().transform().LocalToWorld();
            PlacedPart part;
            part.name = r->gameObject().Name();
            part.emission = r->emission;
            part.centre = glm::vec3(toWorld * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
            for (const glm::vec3& p : platform::BuildPrimitive(r->Shape()).positions) {
                const glm::vec3 w = glm::vec3(toWorld * glm::vec4(p, 1.0f));
                part.extent.Add(w);
                part.farthest = std::max(part.farthest, glm::length(w - origin));
            }
            parts.push_back(part);
        }
        return parts;
    }

    platform::SceneLoader loader{SKYREACH_ASSETS_DIR};
    platform::World world;
    platform::GameObject* player = nullptr;
};

TEST_P(ShipTemplatesTest, SitsInsideTheColliderNoseFirstWithTheGlowBehind) {
    const ShipCase ship = GetParam();
    platform::GameObject* model = Dress(ship);
    ASSERT_NE(model, nullptr);
    const std::vector<PlacedPart> parts = Place(*model);
    ASSERT_FALSE(parts.empty());
    EXPECT_LE(parts.size(), kMaxParts);

    Extent all;
    const PlacedPart* glow = &parts.front();
    for (const PlacedPart& part : parts) {
        EXPECT_LE(part.farthest, kColliderRadius) << part.name << " reaches out of the collider";
        all.Add(part.extent.min);
        all.Add(part.extent.max);
        if (part.emission > glow->emission) {
            glow = &part;
        }
    }
    const float width = all.max.x - all.min.x;
    EXPECT_GE(width, 1.0f);
    EXPECT_LE(width, 2.0f);
    // Wings level: as much of the ship on the left as on the right.
    EXPECT_NEAR(all.max.x, -all.min.x, 0.02f);
    // Nose first along the flight direction, the glow towards the camera behind the ship.
    const float centreZ = player->transform().Position().z;
    EXPECT_GT(all.max.z, centreZ + 0.25f) << "the nose should lead along +z";
    EXPECT_GE(glow->emission, 0.8f) << "no engine glow";
    EXPECT_LT(glow->centre.z, centreZ - 0.2f) << glow->name << " should be at the back";
}

// Each model keeps its parts under one node written with +z as the nose and +y as the top,
// in world units: under the ship object in flight that node must come out nose forward,
// top up and unscaled, whatever tilt and scale the game gives the copy.
TEST_P(ShipTemplatesTest, ModelNodeFliesUprightNoseForwardAtWorldScale) {
    const ShipCase ship = GetParam();
    platform::GameObject* model = Dress(ship);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->transform().ChildCount(), 1);
    const platform::Transform& node = *model->transform().GetChild(0);
    const float within25Degrees = std::cos(glm::radians(25.0f));
    EXPECT_GE(glm::dot(node.Forward(), glm::vec3(0, 0, 1)), within25Degrees);
    EXPECT_GE(glm::dot(node.Up(), glm::vec3(0, 1, 0)), within25Degrees);
    EXPECT_NEAR(glm::dot(node.Right(), glm::vec3(1, 0, 0)), 1.0f, 1e-3f) << "rolled or turned";
    const glm::vec3 scale = node.LossyScale();
    EXPECT_NEAR(scale.x, 1.0f, 1e-3f);
    EXPECT_NEAR(scale.y, 1.0f, 1e-3f);
    EXPECT_NEAR(scale.z, 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(AllShips, ShipTemplatesTest, ::testing::ValuesIn(kShips),
                         [](const ::testing::TestParamInfo<ShipCase>& each) {
                             return TemplateName(each.param.id);
                         });

// Every copy starts where Ship0's root stands, so that root stays on the ship object's
// origin, unturned; the models carry their own offsets below it.
TEST(ShipTemplateRoots, ShipZeroStandsAtTheOriginUnturned) {
    RegisterAllTypes();
    platform::SceneLoader loader{SKYREACH_ASSETS_DIR};
    std::string error;
    ASSERT_TRUE(loader.LoadTemplates(error)) << error;
    const platform::Template* stand = loader.FindTemplate("Ship0");
    ASSERT_NE(stand, nullptr);
    const platform::Transform& root = stand->root->transform();
    EXPECT_EQ(root.LocalPosition(), glm::vec3(0.0f));
    EXPECT_NEAR(glm::abs(root.LocalRotation().w), 1.0f, 1e-6f);
    EXPECT_EQ(root.LocalScale(), glm::vec3(1.0f));
}

TEST(ShipGalleries, BothLoad) {
    RegisterAllTypes();
    platform::SceneLoader loader{SKYREACH_ASSETS_DIR};
    std::string error;
    ASSERT_TRUE(loader.LoadTemplates(error)) << error;
    for (const char* scene : {"ShipGallery", "ShipGalleryTop"}) {
        EXPECT_TRUE(loader.CheckScene(scene, error)) << error;
    }
}

} // namespace
