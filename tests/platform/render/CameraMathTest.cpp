/*
 * Checks the camera maths and the fog formulas against values worked out by hand, and against each
 * other. Helper functions build cameras, and the tests pass them with a screen size in pixels to
 * the projection functions. Known points pin down the axis directions and scale, then the
 * parameterised round trip sends points to the screen and back through both the inverse projection
 * and a ray, so the three must agree. The fog tests do the same for visibility and its inverse,
 * the distance at which a given share is left.
 */
#include <cmath>
#include <limits>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "platform/render/CameraMath.h"

namespace platform {
namespace {

// Absolute tolerance, in whatever unit is compared: pixels, world units or plain ratios. Checks on
// points carried back into the world pass a looser 1e-2.
constexpr float kEps = 1e-3f;

void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Angles are in degrees. In a quaternion product the right-hand factor turns the vector first, so
// swapping the factors would change every turned camera below.
glm::quat Euler(float x, float y, float z) {
    // Same order as the scene's transforms: z first, then x, then y.
    return glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0)) *
           glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
}

// The default rotation lists w first, so {1, 0, 0, 0} is the identity and the camera looks along
// world +z.
CameraView Perspective(float fov, glm::vec3 position = {}, glm::quat rotation = {1, 0, 0, 0}) {
    CameraView camera;
    camera.params.fieldOfView = fov;
    camera.position = position;
    camera.rotation = rotation;
    return camera;
}

CameraView Orthographic(float halfHeight, glm::vec3 position = {},
                        glm::quat rotation = {1, 0, 0, 0}) {
    CameraView camera = Perspective(60, position, rotation);
    camera.params.projection = ProjectionKind::Orthographic;
    camera.params.orthographicSize = halfHeight;
    return camera;
}

TEST(CameraMathTest, KnownPointsProjectWithXRightAndYUp) {
    const glm::ivec2 screen{600, 600};
    const CameraView camera = Perspective(90);
    // At 90 degrees and aspect 1 the view at distance 10 spans -10..10 both ways.
    ExpectNear(WorldToScreenPoint(camera, screen, {0, 0, 10}), {300, 300, 10});
    // Half of the half-span of 10 puts the point halfway from the centre to the right edge: 300 +
    // 0.5 * 300 = 450. In the next check y = -10 lies on the lower edge, pixel 0, so screen y
    // grows upwards.
    ExpectNear(WorldToScreenPoint(camera, screen, {5, 0, 10}), {450, 300, 10});
    ExpectNear(WorldToScreenPoint(camera, screen, {0, -10, 10}), {300, 0, 10});
    // Behind the camera z stays a signed distance along the view, which lets a caller recognise
    // such points. Their x and y are not checked.
    EXPECT_NEAR(WorldToScreenPoint(camera, screen, {0, 0, -4}).z, -4.0f, kEps);
}

TEST(CameraMathTest, TurnedCameraSeesAlongItsLocalZ) {
    const glm::ivec2 screen{800, 600};
    // Turned 90 degrees about y, the camera looks down world +x, with world -z on its right.
    const CameraView camera = Perspective(60, {1, 2, 3}, Euler(0, 90, 0));
    // The point is 10 units along world +x from the camera, so it lands in the middle of the
    // screen at depth 10. The next one is moved 3 units towards world -z and must land right of
    // the middle.
    ExpectNear(WorldToScreenPoint(camera, screen, {11, 2, 3}), {400, 300, 10});
    EXPECT_GT(WorldToScreenPoint(camera, screen, {11, 2, 0}).x, 400.0f);
}

TEST(CameraMathTest, ProjectionMapsNearAndFarToTheDepthRange) {
    CameraParams params;
    params.nearClip = 0.5f;
    params.farClip = 200.0f;
    for (const ProjectionKind kind : {ProjectionKind::Perspective, ProjectionKind::Orthographic}) {
        params.projection = kind;
        // The identity camera leaves a point's z as its view distance, so the points at 0.5 and
        // 200 lie exactly on the clip planes. After the divide by w they must give -1 and 1, for
        // both kinds of projection.
        const glm::mat4 m = ProjectionMatrix(params, 1.5f) * ViewMatrix({}, {1, 0, 0, 0});
        const glm::vec4 n = m * glm::vec4(0, 0, 0.5f, 1);
        const glm::vec4 f = m * glm::vec4(0, 0, 200.0f, 1);
        EXPECT_NEAR(n.z / n.w, -1.0f, kEps);
        EXPECT_NEAR(f.z / f.w, 1.0f, kEps);
    }
}

TEST(CameraMathTest, RayThroughTheViewportCentreIsTheForwardDirection) {
    const glm::ivec2 screen{1280, 720};
    const glm::quat rotation = Euler(15, 30, 10);
    const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
    CameraView camera = Perspective(70, {4, 5, 6}, rotation);
    Ray ray = ScreenPointToRay(camera, screen, {640, 360});
    ExpectNear(ray.direction, forward);
    // Rays start on the near plane, not at the camera position.
    ExpectNear(ray.origin, camera.position + forward * camera.params.nearClip);

    // The viewport is now the right half of the screen, pixels 640 to 1280, so its centre is x =
    // 960. Screen points stay in whole-screen pixels and do not restart at the viewport's corner.
    camera.params.viewport = {0.5f, 0.0f, 0.5f, 1.0f};
    ray = ScreenPointToRay(camera, screen, {960, 360});
    ExpectNear(ray.direction, forward);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct RoundTripCase {
    std::string name;
    CameraView camera;
};

class CameraRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

// Whatever the camera, the ray through the pixel where a point lands passes through the
// point, and ScreenToWorldPoint undoes WorldToScreenPoint.
TEST_P(CameraRoundTripTest, ScreenPointsAndRaysAgree) {
    const glm::ivec2 screen{1024, 768};
    const CameraView& camera = GetParam().camera;
    const glm::vec3 forward = camera.rotation * glm::vec3(0, 0, 1);
    // Offsets are in the camera's own axes with z positive, so every point lies in front of the
    // camera however it is turned, and offset.z is the depth expected back.
    for (const glm::vec3 offset :
         {glm::vec3(1, 2, 20), glm::vec3(-3, 0.5f, 8), glm::vec3(0, -4, 50)}) {
        const glm::vec3 world = camera.position + camera.rotation * offset;
        const glm::vec3 screenPoint = WorldToScreenPoint(camera, screen, world);
        EXPECT_NEAR(screenPoint.z, offset.z, kEps);
        ExpectNear(ScreenToWorldPoint(camera, screen, screenPoint), world, 1e-2f);
        const Ray ray = ScreenPointToRay(camera, screen, {screenPoint.x, screenPoint.y});
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, kEps);
        EXPECT_GT(glm::dot(ray.direction, forward), 0.0f);
        // With a unit direction this is the distance along the ray to the place nearest the point.
        // That place equals the point only if the ray really passes through it.
        const float along = glm::dot(world - ray.origin, ray.direction);
        ExpectNear(ray.At(along), world, 1e-2f);
    }
}

// The camera is taken by value, so the change is made to a copy that can be built inline in the
// case list.
CameraView WithViewport(CameraView camera, glm::vec4 viewport) {
    camera.params.viewport = viewport;
    return camera;
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraRoundTripTest,
    testing::Values(RoundTripCase{"Forward", Perspective(60)},
                    RoundTripCase{"Turned", Perspective(75, {3, 6, -20}, Euler(20, -35, 5))},
                    RoundTripCase{"Viewport", WithViewport(Perspective(50, {0, 1, 0}),
                                                           {0.25f, 0.1f, 0.5f, 0.6f})},
                    RoundTripCase{"Orthographic", Orthographic(100, {0, 0, -10})},
                    RoundTripCase{"TurnedOrthographic",
                                  Orthographic(7, {2, 2, 2}, Euler(0, 45, 30))}),
    [](const testing::TestParamInfo<RoundTripCase>& p) { return p.param.name; });

// The half height of 100 covers 384 pixels, and the width follows the 4:3 aspect: 100 * 1024 /
// 768, about 133.3 units each side. Pixel y = 768 is therefore world y = +100, and pixel (1024, 0)
// is the lower right corner.
TEST(CameraMathTest, OrthographicRaysAreParallelAndSpanTheHalfHeight) {
    const glm::ivec2 screen{1024, 768};
    const CameraView camera = Orthographic(100, {0, 0, -10});
    const Ray top = ScreenPointToRay(camera, screen, {512, 768});
    const Ray corner = ScreenPointToRay(camera, screen, {1024, 0});
    ExpectNear(top.direction, {0, 0, 1});
    ExpectNear(corner.direction, {0, 0, 1});
    ExpectNear(top.origin, {0, 100, -10 + camera.params.nearClip});
    ExpectNear(corner.origin, {100.0f * 1024 / 768, -100, -10 + camera.params.nearClip});
    // A joystick at (-85, -50) in the controller camera's world, on a 4:3 screen.
    const glm::vec3 stick = WorldToScreenPoint(camera, screen, {-85, -50, 0});
    EXPECT_NEAR(stick.x, 512.0f - 85.0f / (100.0f * 1024 / 768) * 512.0f, kEps);
    // Half of the half height below the centre: 384 - 0.5 * 384 = 192.
    EXPECT_NEAR(stick.y, 192.0f, kEps);
}

TEST(CameraMathTest, ViewportPixelsAndAspect) {
    CameraParams params;
    params.viewport = {0.5f, 0.25f, 0.5f, 0.5f};
    const PixelRect rect = ViewportPixels(params, {800, 600});
    EXPECT_EQ(rect.x, 400);
    EXPECT_EQ(rect.y, 150);
    EXPECT_EQ(rect.width, 400);
    EXPECT_EQ(rect.height, 300);
    EXPECT_NEAR(ViewportAspect(params, {800, 600}), 4.0f / 3.0f, kEps);
    // A zero-sized screen or viewport still gives finite maths.
    params.viewport = {0, 0, 0, 0};
    // The width is held to at least one pixel, which keeps the aspect's division away from zero.
    EXPECT_EQ(ViewportPixels(params, {0, 0}).width, 1);
    EXPECT_TRUE(std::isfinite(ViewportAspect(params, {0, 0})));
}

TEST(FogTest, VisibilityByMode) {
    // Hiding a share of 0.9 at 190 units leaves 0.1 there. With exp(-(density * distance)^2) that
    // needs a density of sqrt(ln 10) / 190, about 0.008, and leaves about 0.6 at 90 units.
    const Fog tunnel = Fog::Reaching({0.04f, 0.06f, 0.1f}, 0.9f, 190.0f);
    EXPECT_EQ(tunnel.mode, FogMode::ExponentialSquared);
    EXPECT_NEAR(tunnel.Visibility(190.0f), 0.1f, kEps);
    EXPECT_NEAR(tunnel.Visibility(0.0f), 1.0f, kEps);
    EXPECT_GT(tunnel.Visibility(90.0f), 0.5f); // a deadly part still shows at 90 units

    Fog linear;
    linear.mode = FogMode::Linear;
    linear.start = 10;
    linear.end = 30;
    EXPECT_FLOAT_EQ(linear.Visibility(5), 1.0f);
    // Linear fog falls evenly from start to end: (30 - 20) / (30 - 10) = 0.5. Outside that range
    // it is held at 1 and 0.
    EXPECT_FLOAT_EQ(linear.Visibility(20), 0.5f);
    EXPECT_FLOAT_EQ(linear.Visibility(40), 0.0f);

    Fog exponential;
    exponential.mode = FogMode::Exponential;
    exponential.density = 0.1f;
    EXPECT_NEAR(exponential.Visibility(10), std::exp(-1.0f), kEps);
    EXPECT_FLOAT_EQ(Fog{}.Visibility(1000), 1.0f);
}

// HiddenBeyond is where Visibility falls to the share left over: the fog culling's distance.
TEST(FogTest, HiddenBeyondIsWhereVisibilityFallsToTheShareLeft) {
    const float level = 1.0f / 255.0f;
    Fog linear;
    linear.mode = FogMode::Linear;
    linear.start = 10;
    linear.end = 30;
    Fog exponential;
    exponential.mode = FogMode::Exponential;
    exponential.density = 0.05f;
    const Fog tunnel = Fog::Reaching({0.04f, 0.06f, 0.1f}, 0.9f, 190.0f);
    for (const Fog& fog : {linear, exponential, tunnel}) {
        SCOPED_TRACE(static_cast<int>(fog.mode));
        // For the linear fog this is 30 - 20 / 255, about 29.92; for the exponential one ln 255 /
        // 0.05, about 110.8.
        const float hidden = fog.HiddenBeyond(level);
        ASSERT_TRUE(std::isfinite(hidden));
        EXPECT_NEAR(fog.Visibility(hidden), level, 1e-5f);
        // Visibility must really cross the level here, so a slightly larger distance gives less
        // and a slightly smaller one more.
        EXPECT_LT(fog.Visibility(hidden * 1.001f), level);
        EXPECT_GT(fog.Visibility(hidden * 0.99f), level);
    }
    EXPECT_NEAR(tunnel.HiddenBeyond(level), 294.7f, 0.5f); // about the game's 0.008 per unit
    // Infinity equals itself, so the exact comparisons below work, while a tolerance check would
    // subtract two infinities and get NaN.
    const float never = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Fog{}.HiddenBeyond(level), never) << "no fog hides nothing";
    Fog thickening = exponential;
    thickening.density = -0.05f;
    EXPECT_EQ(thickening.HiddenBeyond(level), never) << "a fog that thins out hides nothing";
    EXPECT_EQ(thickening.HiddenBeyond(0.0f), never) << "nothing is less than nothing";
    EXPECT_EQ(exponential.HiddenBeyond(1.0f), 0.0f) << "less than all of it: any distance";
    Fog wall = linear;
    // The fade has no width left, so end - level * (end - start) comes down to 10.
    wall.end = wall.start; // all or nothing at 10 units
    EXPECT_EQ(wall.HiddenBeyond(level), 10.0f);
}

} // namespace
} // namespace platform
