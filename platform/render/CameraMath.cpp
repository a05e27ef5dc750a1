/*
 * Turns camera settings into pixel rectangles, matrices, screen points and rays, and fog settings
 * into visibility and hiding distances. The screen functions start from ViewportPixels, so the
 * rounded rectangle sets both the aspect and the pixel offsets. WorldToScreenPoint goes through
 * the matrices, while ScreenToWorldPoint and ScreenPointToRay build the view from HalfExtents and
 * invert no matrix, so a change to one path needs its match in the other. Nothing is kept between
 * calls.
 */
#include "platform/render/CameraMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

namespace platform {
namespace {

// The view's half extents at distance 1 (perspective) or at any distance (orthographic).
glm::vec2 HalfExtents(const CameraParams& params, float aspect) {
    if (params.projection == ProjectionKind::Orthographic) {
        return {params.orthographicSize * aspect, params.orthographicSize};
    }
    // The angle is vertical, so the aspect widens only x: 60 degrees at aspect 2 gives about
    // (1.155, 0.577).
    const float t = std::tan(glm::radians(params.fieldOfView) * 0.5f);
    return {t * aspect, t};
}

// Screen pixel to -1..1 across the camera's viewport.
glm::vec2 PixelToNdc(const PixelRect& rect, glm::vec2 point) {
    // With x 100 and width 200, pixel 100 gives -1, 200 gives 0 and 300 gives 1. Points outside
    // the viewport go past that range, unclamped.
    return {(point.x - static_cast<float>(rect.x)) / static_cast<float>(rect.width) * 2.0f - 1.0f,
            (point.y - static_cast<float>(rect.y)) / static_cast<float>(rect.height) * 2.0f - 1.0f};
}

} // namespace

float Fog::Visibility(float distance) const {
    distance = std::max(distance, 0.0f);
    switch (mode) {
    case FogMode::Off:
        return 1.0f;
    case FogMode::Linear:
        // An empty or reversed range would divide by zero or turn the ramp round, so it becomes a
        // hard step at start.
        if (end <= start) {
            return distance < start ? 1.0f : 0.0f;
        }
        return std::clamp((end - distance) / (end - start), 0.0f, 1.0f);
    case FogMode::Exponential:
        return std::exp(-density * distance);
    case FogMode::ExponentialSquared: {
        const float x = density * distance;
        return std::exp(-x * x);
    }
    }
    return 1.0f;
}

// Solves each formula of Visibility for the distance, so a change to one must be made in both.
float Fog::HiddenBeyond(float leftOver) const {
    constexpr float kNever = std::numeric_limits<float>::infinity();
    // Written as a negation so that NaN also lands here and gives infinity.
    if (!(leftOver > 0.0f) || leftOver >= 1.0f) {
        return leftOver >= 1.0f ? 0.0f : kNever;
    }
    switch (mode) {
    case FogMode::Off:
        return kNever;
    case FogMode::Linear:
        if (end <= start) {
            return std::max(start, 0.0f);
        }
        // From 100 to 300 with leftOver 0.25 this gives 250, where Visibility returns 50 / 200 =
        // 0.25 again.
        return std::max(end - leftOver * (end - start), 0.0f);
    case FogMode::Exponential:
        return density > 0.0f ? -std::log(leftOver) / density : kNever;
    case FogMode::ExponentialSquared:
        // The logarithm of a value below 1 is negative, hence the minus. For 1/255 at density 0.01
        // the result is about 235.
        return density > 0.0f ? std::sqrt(-std::log(leftOver)) / density : kNever;
    }
    return kNever;
}

Fog Fog::Reaching(glm::vec3 color, float fraction, float distance) {
    Fog fog;
    fog.mode = FogMode::ExponentialSquared;
    fog.color = color;
    // The floor keeps the logarithm finite when the fraction is 1. A fraction of 0.9 at 190 units
    // leaves 0.1 and gives a density of about 0.008.
    const float clear = std::clamp(1.0f - fraction, 1e-6f, 1.0f);
    fog.density = std::sqrt(-std::log(clear)) / std::max(distance, 1e-3f);
    return fog;
}

PixelRect ViewportPixels(const CameraParams& params, glm::ivec2 screen) {
    const glm::vec2 size{static_cast<float>(std::max(screen.x, 1)),
                         static_cast<float>(std::max(screen.y, 1))};
    PixelRect rect;
    rect.x = static_cast<int>(std::lround(params.viewport.x * size.x));
    rect.y = static_cast<int>(std::lround(params.viewport.y * size.y));
    rect.width = std::max(1, static_cast<int>(std::lround(params.viewport.z * size.x)));
    rect.height = std::max(1, static_cast<int>(std::lround(params.viewport.w * size.y)));
    return rect;
}

float ViewportAspect(const CameraParams& params, glm::ivec2 screen) {
    const PixelRect rect = ViewportPixels(params, screen);
    return static_cast<float>(rect.width) / static_cast<float>(rect.height);
}

glm::mat4 ViewMatrix(glm::vec3 position, glm::quat rotation) {
    const glm::mat4 flip = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
    // The conjugate is the inverse only for a unit quaternion, so normalise first.
    const glm::mat4 inverseRotation = glm::mat4_cast(glm::conjugate(glm::normalize(rotation)));
    // Applied right to left: move, turn, then flip z. For an unturned camera at z = -10, the world
    // origin goes to z = 10 and ends at -10.
    return flip * inverseRotation * glm::translate(glm::mat4(1.0f), -position);
}

glm::mat4 ProjectionMatrix(const CameraParams& params, float aspect) {
    const float nearClip = std::max(params.nearClip, 1e-4f);
    // Keeps far beyond near, since the projection divides by their difference.
    const float farClip = std::max(params.farClip, nearClip * 1.001f);
    if (params.projection == ProjectionKind::Orthographic) {
        const glm::vec2 half = HalfExtents(params, aspect);
        return glm::ortho(-half.x, half.x, -half.y, half.y, nearClip, farClip);
    }
    const float fov = glm::radians(std::clamp(params.fieldOfView, 1e-3f, 179.0f));
    return glm::perspective(fov, aspect, nearClip, farClip);
}

glm::mat4 ViewProjection(const CameraView& camera, glm::ivec2 screen) {
    const float aspect = ViewportAspect(camera.params, screen);
    return ProjectionMatrix(camera.params, aspect) * ViewMatrix(camera.position, camera.rotation);
}

glm::vec3 WorldToScreenPoint(const CameraView& camera, glm::ivec2 screen, glm::vec3 world) {
    const PixelRect rect = ViewportPixels(camera.params, screen);
    const glm::vec4 clip = ViewProjection(camera, screen) * glm::vec4(world, 1.0f);
    // In perspective w is the distance ahead, so points behind the camera come out mirrored;
    // callers tell them by a negative z. The floor avoids dividing by zero on the camera's own
    // plane.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const glm::vec2 ndc{clip.x / w, clip.y / w};
    const glm::vec3 local =
        glm::conjugate(glm::normalize(camera.rotation)) * (world - camera.position);
    return {static_cast<float>(rect.x) + (ndc.x + 1.0f) * 0.5f * static_cast<float>(rect.width),
            static_cast<float>(rect.y) + (ndc.y + 1.0f) * 0.5f * static_cast<float>(rect.height),
            local.z};
}

glm::vec3 ScreenToWorldPoint(const CameraView& camera, glm::ivec2 screen, glm::vec3 point) {
    const PixelRect rect = ViewportPixels(camera.params, screen);
    const glm::vec2 ndc = PixelToNdc(rect, {point.x, point.y});
    const float aspect = ViewportAspect(camera.params, screen);
    const glm::vec2 half = HalfExtents(camera.params, aspect);
    glm::vec3 local{ndc * half, point.z};
    if (camera.params.projection == ProjectionKind::Perspective) {
        // A perspective view widens with distance: a half height of 0.577 at distance 1 is 5.77 at
        // 10.
        local.x *= point.z;
        local.y *= point.z;
    }
    return camera.position + glm::normalize(camera.rotation) * local;
}

Ray ScreenPointToRay(const CameraView& camera, glm::ivec2 screen, glm::vec2 point) {
    const PixelRect rect = ViewportPixels(camera.params, screen);
    const glm::vec2 ndc = PixelToNdc(rect, point);
    const float aspect = ViewportAspect(camera.params, screen);
    const glm::vec2 half = HalfExtents(camera.params, aspect);
    const glm::quat rotation = glm::normalize(camera.rotation);
    const float nearClip = camera.params.nearClip;
    Ray ray;
    if (camera.params.projection == ProjectionKind::Orthographic) {
        ray.origin = camera.position + rotation * glm::vec3(ndc * half, nearClip);
        ray.direction = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
        return ray;
    }
    const glm::vec3 local{ndc * half, 1.0f};
    // local has z = 1, so scaling it by nearClip lands on the near plane. It must still be
    // unnormalised here.
    ray.origin = camera.position + rotation * (local * nearClip);
    ray.direction = glm::normalize(rotation * local);
    return ray;
}

} // namespace platform
