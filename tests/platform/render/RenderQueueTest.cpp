#include "common/AllocationCounter.h"
#include <cstdlib>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/render/MeshCache.h"
#include "platform/render/RenderQueue.h"
#include "platform/render/null/NullRenderer.h"

namespace platform {
namespace {

// Scales first and moves afterwards, so the scale does not change the position.
glm::mat4 At(glm::vec3 position, float scale = 1.0f) {
    return glm::scale(glm::translate(glm::mat4(1.0f), position), glm::vec3(scale));
}

// The fourth column of the matrix holds the translation.
glm::vec3 PositionOf(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

// A camera at the origin looking down +z, a table with a unit box (id 1) and a sphere
// (id 2), and materials to hand out.
class RenderQueueTest : public testing::Test {
protected:
    // A mesh id is its index in the table. One entry already fills index 0, so the box lands at 1
    // and the sphere at 2. The leading true marks a mesh as alive.
    RenderQueueTest() {
        meshes_.push_back({true, BuildBox().ComputeBounds()});
        meshes_.push_back({true, BuildSphere().ComputeBounds()});
        glass_.transparent = true;
        smoke_.transparent = true;
    }

    // Reads the fixture's current camera and items, so it has to run again after they change. The
    // same queue is reused each time.
    void Build() { queue_.Build(camera_, {800, 600}, items_, meshes_); }

    CameraView camera_;
    std::vector<MeshInfo> meshes_{1};
    std::vector<DrawItem> items_;
    // Red and blue hold equal values, as do glass and smoke: what keeps their batches apart is the
    // material's address.
    Material red_;
    Material blue_;
    Material glass_;
    Material smoke_;
    RenderQueue queue_;
    const MeshHandle box_{1};
    const MeshHandle sphere_{2};
};

TEST_F(RenderQueueTest, OpaqueItemsGroupByMeshAndMaterial) {
    items_ = {{box_, &red_, At({-2, 0, 10})},
              {sphere_, &red_, At({0, 0, 10})},
              {box_, &blue_, At({2, 0, 10})},
              {box_, &red_, At({4, 0, 10})},
              {box_, &red_, At({6, 0, 10})}};
    Build();
    // Three red boxes, the red sphere and the blue box. The blue box stands between the red ones
    // in the list, so merging neighbours alone would not get down to three.
    ASSERT_EQ(queue_.Opaque().size(), 3u);
    EXPECT_EQ(queue_.OpaqueCount(), 5);
    EXPECT_TRUE(queue_.Transparent().empty());
    int redBoxes = 0;
    for (const DrawBatch& batch : queue_.Opaque()) {
        for (std::uint32_t i = 0; i < batch.instanceCount; ++i) {
            // Each instance matrix belongs to an item of exactly this mesh and material.
            const glm::vec3 p = PositionOf(queue_.Instances()[batch.firstInstance + i]);
            // The positions are all different, so a position is enough to find the item an
            // instance came from.
            const auto match = std::find_if(items_.begin(), items_.end(), [&](const DrawItem& d) {
                return PositionOf(d.world) == p;
            });
            ASSERT_NE(match, items_.end());
            EXPECT_EQ(match->mesh, batch.mesh);
            EXPECT_EQ(match->material, batch.material);
        }
        if (batch.mesh == box_ && batch.material == &red_) {
            redBoxes = static_cast<int>(batch.instanceCount);
        }
    }
    EXPECT_EQ(redBoxes, 3);
}

TEST_F(RenderQueueTest, OpaqueBatchesDrawFrontToBackWithWhatSurroundsTheEyeLast) {
    // Scaled by 40, the box reaches 20 units each way and encloses the camera.
    items_ = {{box_, &red_, At({0, 0, 0}, 40.0f)}, // a room around the camera
              {sphere_, &blue_, At({0, 0, 20})},
              {box_, &blue_, At({1, 0, 8})},
              {box_, &blue_, At({-1, 0, 4})}};
    Build();
    ASSERT_EQ(queue_.Opaque().size(), 3u);
    const DrawBatch& first = queue_.Opaque()[0];
    EXPECT_EQ(first.mesh, box_);
    EXPECT_EQ(first.material, &blue_);
    ASSERT_EQ(first.instanceCount, 2u);
    // These were added as 8, then 4, so the instances inside a batch are sorted too and not just
    // the batches.
    EXPECT_EQ(PositionOf(queue_.Instances()[first.firstInstance]).z, 4.0f) << "nearest first";
    EXPECT_EQ(PositionOf(queue_.Instances()[first.firstInstance + 1]).z, 8.0f);
    EXPECT_EQ(queue_.Opaque()[1].mesh, sphere_);
    EXPECT_EQ(queue_.Opaque()[2].material, &red_) << "the room, around the eye, last";
}

TEST_F(RenderQueueTest, TransparentItemsDrawBackToFront) {
    items_ = {{box_, &glass_, At({0, 0, 5})},
              {box_, &red_, At({0, 0, 7})},
              {box_, &glass_, At({1, 0, 30})},
              {sphere_, &smoke_, At({0, 1, 12})},
              {box_, &glass_, At({-1, 0, 20})}};
    Build();
    // The red box at 7 is opaque and must not appear in this list.
    ASSERT_EQ(queue_.TransparentCount(), 4);
    std::vector<float> depths;
    // Walking the batches and then their instances gives the order in which the items are drawn.
    for (const DrawBatch& batch : queue_.Transparent()) {
        for (std::uint32_t i = 0; i < batch.instanceCount; ++i) {
            depths.push_back(PositionOf(queue_.Instances()[batch.firstInstance + i]).z);
        }
    }
    EXPECT_EQ(depths, (std::vector<float>{30, 20, 12, 5}));
    // The two far glass boxes are neighbours in that order, so they share one batch.
    EXPECT_EQ(queue_.Transparent().size(), 3u);
    // The glass box at 5 has the same mesh and material as these two, but the sphere at 12 comes
    // between, and joining them would draw it too early.
    EXPECT_EQ(queue_.Transparent()[0].instanceCount, 2u);
}

TEST_F(RenderQueueTest, TransparentTiesKeepFrameOrderAndOrthographicSortsByDepth) {
    camera_.params.projection = ProjectionKind::Orthographic;
    // Off to the side but nearer in depth: orthographic cameras sort by depth alone.
    items_ = {{box_, &glass_, At({0, 0, 10})},
              {box_, &smoke_, At({4, 0, 9})},
              {sphere_, &glass_, At({0, 1, 10})}};
    Build();
    ASSERT_EQ(queue_.Transparent().size(), 3u);
    // Both are at depth 10, so frame order decides. Sorted by distance from the eye, the sphere at
    // sqrt(101) = 10.05 would come before the box at 10.
    EXPECT_EQ(queue_.Transparent()[0].mesh, box_);
    EXPECT_EQ(queue_.Transparent()[1].mesh, sphere_);
    EXPECT_EQ(queue_.Transparent()[2].material, &smoke_);
}

TEST_F(RenderQueueTest, LayerMaskCullingAndSkippedItems) {
    // Layers 0 and 15 are visible; items that name no layer are on 0.
    camera_.params.layerMask = (1u << 0) | (1u << 15);
    camera_.params.farClip = 100;
    meshes_.push_back({false, BuildBox().ComputeBounds()}); // id 3, destroyed
    items_ = {{box_, &red_, At({0, 0, 10}), 15},
              {box_, &red_, At({0, 0, 10}), 3},       // layer not in the mask
              {box_, &red_, At({0, 0, -10})},         // behind the camera
              {box_, &red_, At({0, 0, 150})},         // beyond the far plane
              {box_, &red_, At({40, 0, 10}, 1.0f)},   // far off to the side
              {box_, &red_, At({0, 0, -3}, 10.0f)},   // big enough to reach into view
              {box_, nullptr, At({0, 0, 10})},        // no material
              {MeshHandle{3}, &red_, At({0, 0, 10})}, // destroyed mesh
              {MeshHandle{9}, &red_, At({0, 0, 10})}, // never created
              {box_, &red_, At({0, 0, 10}), 40}};     // layer out of range
    Build();
    // The item on layer 15 and the box scaled by 10, which reaches from z = -13 + 5 = -8 to z = 2
    // although its centre is behind the camera.
    EXPECT_EQ(queue_.OpaqueCount(), 2);
    // Behind the camera, beyond the far plane and off to the side.
    EXPECT_EQ(queue_.Culled(), 3);
    // No material, destroyed mesh and unknown mesh. The two items left out by layer are in neither
    // count, so the totals add up to 8 of 10. Layer 40 must be turned away before any shift, since
    // shifting a 32-bit value that far is undefined.
    EXPECT_EQ(queue_.Skipped(), 3);
}

// The fog of the tunnel (squared exponential, 0.008 per unit) leaves less than one level of
// 255 of a surface past about 294.25 units; a unit box (bounding radius about 0.87) whose
// nearest point lies past that is not drawn, when the camera clears to the fog's colour.
struct FogCullCase {
    const char* name;
    float z;         // of a unit box straight ahead
    glm::vec3 clear; // the camera's clear colour; the fog's is (0.1, 0.2, 0.3)
    ClearMode clearMode;
    bool culled;
};

class FogCullTest : public RenderQueueTest, public testing::WithParamInterface<FogCullCase> {};

TEST_P(FogCullTest, WhatTheFogHidesIsNotDrawn) {
    const FogCullCase& c = GetParam();
    camera_.params.farClip = 1000;
    camera_.params.fog.mode = FogMode::ExponentialSquared;
    camera_.params.fog.density = 0.008f;
    camera_.params.fog.color = {0.1f, 0.2f, 0.3f};
    camera_.params.clearColor = glm::vec4(c.clear, 1.0f);
    camera_.params.clearMode = c.clearMode;
    items_ = {{box_, &red_, At({0, 0, c.z})}, {box_, &glass_, At({0, 1, c.z})}};
    Build();
    EXPECT_EQ(queue_.Culled(), c.culled ? 2 : 0) << "the opaque and the transparent box alike";
    EXPECT_EQ(queue_.OpaqueCount() + queue_.TransparentCount(), c.culled ? 0 : 2);
    queue_.CullFogged(false);
    Build();
    EXPECT_EQ(queue_.Culled(), 0) << "with fog culling off everything in view is drawn";
}

const glm::vec3 kFogColour{0.1f, 0.2f, 0.3f};

INSTANTIATE_TEST_SUITE_P(
    Cases, FogCullTest,
    testing::Values(
        FogCullCase{"NearestPointBeyond", 296.0f, kFogColour, ClearMode::Color, true},
        FogCullCase{"CentreBeyondNearestPointNot", 295.0f, kFogColour, ClearMode::Color, false},
        FogCullCase{"WellInside", 200.0f, kFogColour, ClearMode::Color, false},
        // A quarter of a level from the fog: the rest of the level is reached at 302 units.
        FogCullCase{"ClearNearTheFogNarrowsTheMargin", 296.0f, kFogColour + 0.001f,
                    ClearMode::Color, false},
        FogCullCase{"ClearNearTheFogPastTheMargin", 303.0f, kFogColour + 0.001f, ClearMode::Color,
                    true},
        FogCullCase{"ClearOfAnotherColour", 600.0f, {0, 0, 0}, ClearMode::Color, false},
        // Over another camera's picture: what lies behind is not the fog's colour.
        FogCullCase{"DrawnOverAnotherCamera", 600.0f, kFogColour, ClearMode::DepthOnly, false}),
    [](const testing::TestParamInfo<FogCullCase>& p) { return std::string(p.param.name); });

TEST_F(RenderQueueTest, WarmFramesAllocateNothing) {
    for (int i = 0; i < 200; ++i) {
        // Every third item is glass, 67 of the 200, so both lists have to grow their storage.
        const bool clear = i % 3 == 0;
        items_.push_back({i % 2 ? box_ : sphere_, clear ? &glass_ : &red_,
                          At({static_cast<float>(i % 10), 0, 5.0f + static_cast<float>(i)})});
    }
    // The first build may allocate while its buffers grow, so the counter is read after it.
    Build();
    const long before = testing_support::AllocationCount();
    for (int frame = 0; frame < 5; ++frame) {
        for (DrawItem& item : items_) {
            // Moves the items in place without touching the vector. Over five frames the nearest
            // goes from z = 5 to 2.5 and stays in front of the camera.
            item.world = glm::translate(item.world, glm::vec3(0, 0, -0.5f));
        }
        Build();
    }
    EXPECT_EQ(testing_support::AllocationCount() - before, 0);
    // Guards against passing for the wrong reason, with nothing left to sort.
    EXPECT_GT(queue_.TransparentCount(), 0);
}

TEST(CameraOrderTest, RisingDepthWithTiesInFrameOrder) {
    std::vector<CameraView> cameras(4);
    const int depths[] = {2, -1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        cameras[static_cast<std::size_t>(i)].params.depth = depths[i];
    }
    // Holds six old entries for four cameras: the sort must shrink the list and overwrite what was
    // in it.
    std::vector<std::uint32_t> order{7, 7, 7, 7, 7, 7};
    SortCamerasByDepth(cameras, order);
    // Depth -1 is camera 1 and depth 0 is camera 3; cameras 0 and 2 tie at 2 and keep their order.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 3, 0, 2}));
}

// Describes the second of two cameras. The first keeps its default depth and a fixed viewport, and
// hidden tells whether it may be left out.
struct CoverCase {
    const char* name;
    glm::vec4 laterViewport;
    ClearMode laterClear;
    float laterDepth;
    bool hidden;
};

// A camera is left out only when one drawn after it clears colour over all of its viewport.
TEST(HiddenCameraTest, OnlyALaterColourClearOverItsWholeViewportHidesACamera) {
    // In the last row the left edge is 0.2 * 640 = 128 pixels and the width 3355443 * 640 =
    // 2147483520, which add up to 2147483648, one more than an int can hold. An edge that wrapped
    // to a negative number would make the viewport seem not to cover.
    const CoverCase cases[] = {
        {"whole screen, colour", {0, 0, 1, 1}, ClearMode::Color, 1, true},
        {"its own viewport exactly", {0.25f, 0, 0.5f, 1}, ClearMode::Color, 1, true},
        {"part of it", {0.25f, 0, 0.25f, 1}, ClearMode::Color, 1, false},
        {"depth only", {0, 0, 1, 1}, ClearMode::DepthOnly, 1, false},
        {"no clear", {0, 0, 1, 1}, ClearMode::Nothing, 1, false},
        {"drawn before it", {0, 0, 1, 1}, ClearMode::Color, -1, false},
        {"right edge past the int range", {0.2f, 0, 3355443.0f, 1}, ClearMode::Color, 1, true},
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CameraView> cameras(2);
        // At 640 pixels wide this runs from 160 to 480, so the case that covers a part ends at
        // 320, halfway across.
        cameras[0].params.viewport = {0.25f, 0, 0.5f, 1};
        cameras[1].params.viewport = c.laterViewport;
        cameras[1].params.clearMode = c.laterClear;
        cameras[1].params.depth = c.laterDepth;
        std::vector<std::uint32_t> order;
        SortCamerasByDepth(cameras, order);
        // The place of camera 0 in drawing order, not its index: with a depth of -1 the other
        // camera is drawn first and this becomes 1.
        const std::size_t at = order[0] == 0 ? 0 : 1;
        EXPECT_EQ(HiddenByALaterCamera(cameras, order, at, {640, 360}), c.hidden);
        EXPECT_FALSE(HiddenByALaterCamera(cameras, order, order.size() - 1, {640, 360}))
            << "the last camera drawn";

        // The renderer must come to the same answer by itself and leave the hidden camera out of
        // its count.
        NullRenderer renderer;
        renderer.Render({{640, 360}, cameras, {}, {}});
        EXPECT_EQ(renderer.LastFrameStats().cameras, c.hidden ? 1 : 2) << "counted as drawn";
    }
}

TEST(NullRendererTest, AcceptsEverythingAndCapturesBlack) {
    NullRenderer renderer;
    LogCapture log;
    MeshData broken = BuildBox();
    // Wrong twice over: 999 is past the last vertex, and 37 indices do not make whole triangles.
    broken.indices.push_back(999);
    EXPECT_FALSE(renderer.CreateMesh(broken));
    EXPECT_TRUE(log.Contains("mesh refused", LogLevel::Error));
    EXPECT_FALSE(renderer.CreateTexture(Image{}));
    EXPECT_TRUE(log.Contains("texture refused", LogLevel::Error));

    Image out;
    EXPECT_FALSE(renderer.ReadPixels(out)); // no frame yet
    std::vector<CameraView> cameras(2);
    cameras[1].params.clearMode = ClearMode::DepthOnly; // else the first is hidden under it
    renderer.Render({{64, 32}, cameras, {}, {}});
    EXPECT_EQ(renderer.LastFrameStats().cameras, 2);
    ASSERT_TRUE(renderer.ReadPixels(out));
    EXPECT_EQ(out.width, 64);
    EXPECT_EQ(out.height, 32);
    ASSERT_TRUE(out.IsValid());
    // Black in the colour channels with full alpha, so a headless capture is opaque.
    EXPECT_EQ(out.Pixel(10, 10)[0], 0);
    EXPECT_EQ(out.Pixel(10, 10)[3], 255);
}

// Headless runs report what a device would draw: the same batches, items and culling as the
// queue gives, summed over the cameras.
TEST(NullRendererTest, CountsDrawsAsTheQueueBatchesThem) {
    NullRenderer renderer;
    // Meshes are created through the renderer here, so their handles are known to it and 99 is
    // not.
    const MeshHandle box = renderer.CreateMesh(BuildBox());
    const MeshHandle sphere = renderer.CreateMesh(BuildSphere());
    Material red;
    Material glass;
    glass.transparent = true;
    const std::vector<DrawItem> items = {
        {box, &red, At({-2, 0, 10})},          {box, &red, At({2, 0, 10})},
        {sphere, &red, At({0, 0, 10})},        {box, &glass, At({0, 0, 5})},
        {box, &red, At({0, 0, -10})}, // behind the camera
        {MeshHandle{99}, &red, At({0, 0, 10})}};
    std::vector<CameraView> cameras(2);
    cameras[1].params.clearMode = ClearMode::DepthOnly; // both drawn: it keeps the first's colour
    renderer.Render({{800, 600}, cameras, items, {}});
    const FrameStats stats = renderer.LastFrameStats();
    EXPECT_EQ(stats.cameras, 2);
    EXPECT_EQ(stats.drawCalls, 2 * 3); // red boxes, the red sphere, the glass
    // Two red boxes and a sphere for each of the two cameras. The boxes share a batch, which is
    // why items and draw calls count different things even though both come to three.
    EXPECT_EQ(stats.opaqueItems, 2 * 3);
    EXPECT_EQ(stats.transparentItems, 2 * 1);
    EXPECT_EQ(stats.culled, 2 * 1);
    // The handle that was never created counts as skipped, while the box behind the camera counts
    // as culled.
    EXPECT_EQ(stats.skipped, 2 * 1);

    // With no camera, nothing looks at the items and no draw is counted.
    renderer.Render({{800, 600}, {}, items, {}});
    EXPECT_EQ(renderer.LastFrameStats().drawCalls, 0);

    // The tint's last component is the share of the picture kept. At 0 nothing drawn could be
    // seen, so the cameras' draws are left out.
    renderer.Render({{800, 600}, cameras, items, {}, glm::vec4(0.1f, 0.1f, 0.1f, 0.0f)});
    EXPECT_EQ(renderer.LastFrameStats().drawCalls, 0) << "nothing shows under an opaque tint";
}

TEST(MeshCacheTest, OneMeshPerShapeFreedOnClear) {
    // Declared outside the inner block so that it outlives the cache, whose destructor still has
    // meshes to free.
    NullRenderer renderer;
    {
        MeshCache cache(renderer);
        PrimitiveShape box;
        PrimitiveShape sameBox = box;
        // The field differs but a box makes no use of it, so both shapes must lead to the same
        // handle.
        sameBox.sides = 5; // not used by boxes
        PrimitiveShape tube;
        tube.kind = PrimitiveKind::Tube;
        tube.sides = 8;
        const MeshHandle a = cache.Get(box);
        EXPECT_TRUE(a);
        EXPECT_EQ(cache.Get(sameBox), a);
        EXPECT_NE(cache.Get(tube), a);
        EXPECT_EQ(cache.Size(), 2u);
        EXPECT_EQ(renderer.LiveMeshes(), 2);
        cache.Clear();
        EXPECT_EQ(renderer.LiveMeshes(), 0);
        // Makes a mesh again after Clear, which shows that the cache can be reused and leaves one
        // for the destructor to free.
        cache.Get(tube);
    }
    EXPECT_EQ(renderer.LiveMeshes(), 0);
}

} // namespace
} // namespace platform
