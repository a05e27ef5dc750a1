#pragma once
// Camera parameters and the maths both renderers share, so that screen rays, world-to-screen
// points and what the GL backend draws agree to the pixel, with or without a window.
//
// Conventions (the common engine's): a camera looks down its local +z with +y up and +x to
// the right of the picture. Screen points are in pixels from the bottom-left corner of the
// whole screen, whatever the camera's viewport. A viewport is a rectangle in 0..1 of the
// screen, also from the bottom-left. Field of view is vertical, in degrees; the
// orthographic size is half the view's height in world units.

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

enum class ProjectionKind { Perspective, Orthographic };

// What a camera clears before it draws: colour and depth, depth only (draw on top of the
// cameras before it), or nothing.
enum class ClearMode { Color, DepthOnly, Nothing };

enum class FogMode { Off, Linear, Exponential, ExponentialSquared };

// Distance fog towards a flat colour, measured from the camera position.
struct Fog {
    FogMode mode = FogMode::Off;
    glm::vec3 color{0.0f};
    float start = 0.0f;    // linear: clear up to here
    float end = 300.0f;    // linear: fully fogged from here
    float density = 0.01f; // exponential modes

    // How much of a surface shows at that distance: 1 clear, 0 all fog. The shader uses the
    // same formula.
    float Visibility(float distance) const;
    // The distance past which less than `leftOver` (0..1) of a surface's colour shows; no
    // fog, or one that never thins that far, gives infinity.
    float HiddenBeyond(float leftOver) const;
    // Squared-exponential fog that hides the given fraction (0..1) at the given distance,
    // e.g. 0.9 at 190 units for the tunnel.
    static Fog Reaching(glm::vec3 color, float fraction, float distance);
};

struct CameraParams {
    ProjectionKind projection = ProjectionKind::Perspective;
    float fieldOfView = 60.0f;     // vertical, degrees
    float orthographicSize = 5.0f; // half-height in world units
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    glm::vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f}; // x, y, width, height in 0..1 from bottom-left
    int depth = 0; // cameras draw in rising depth order; later ones on top
    ClearMode clearMode = ClearMode::Color;
    glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t layerMask = 0xFFFFFFFFu; // bit n set: objects on layer n are drawn
    Fog fog;
    // Ambient light of the lit surfaces this camera draws; below 0 the frame's own. A camera
    // that stages models on the interface (the ship shop) lights them as a showcase.
    float ambient = -1.0f;
};

// A camera as placed in the world for one frame.
struct CameraView {
    CameraParams params;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // glm's (w, x, y, z) constructor: identity
};

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f}; // unit length
    glm::vec3 At(float distance) const { return origin + direction * distance; }
};

// A viewport in whole pixels from the screen's bottom-left.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The camera's viewport in pixels; never smaller than 1 x 1, so the maths stays finite.
PixelRect ViewportPixels(const CameraParams& params, glm::ivec2 screen);
// Width over height of the viewport in pixels.
float ViewportAspect(const CameraParams& params, glm::ivec2 screen);

// World to GL eye space: the camera's local +z becomes eye -z, so +x stays on the right.
// The change of handedness means triangles the meshes wind counter-clockwise reach the
// screen clockwise; the GL backend sets its front face to match.
glm::mat4 ViewMatrix(glm::vec3 position, glm::quat rotation);
// GL clip-space projection (depth -1..1) for the given aspect.
glm::mat4 ProjectionMatrix(const CameraParams& params, float aspect);
glm::mat4 ViewProjection(const CameraView& camera, glm::ivec2 screen);

// Pixel position of a world point (x, y from the bottom-left) and, in z, its distance in
// front of the camera along the view direction (negative behind it).
glm::vec3 WorldToScreenPoint(const CameraView& camera, glm::ivec2 screen, glm::vec3 world);
// The world point at screen pixel (x, y) and distance z in front of the camera.
glm::vec3 ScreenToWorldPoint(const CameraView& camera, glm::ivec2 screen, glm::vec3 point);
// The ray from the near plane through a screen pixel: through the camera's eye for a
// perspective camera, parallel to the view direction for an orthographic one.
Ray ScreenPointToRay(const CameraView& camera, glm::ivec2 screen, glm::vec2 point);

} // namespace platform
