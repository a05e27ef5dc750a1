/*
 * Hands out mesh and texture handles that index two growing tables, and counts a frame's work
 * without drawing it. Render records the screen size and the statistics; ReadPixels and
 * CaptureScreenTexture then work from that recorded size, so they fail until a frame with a
 * positive size has been rendered. RenderToImage takes its size from the frame it is given and
 * leaves the recorded size and statistics alone.
 */
#include "platform/render/null/NullRenderer.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/render/Capture.h"

namespace platform {
namespace {

// An opaque black picture of the given size.
void FillBlack(glm::ivec2 size, Image& out) {
    out.width = size.x;
    out.height = size.y;
    // Callers have checked that both sides are positive. A 2 x 1 picture gets 8 zero bytes, then
    // bytes 3 and 7, the alphas, become 255.
    out.rgba.assign(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4, 0);
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) {
        out.rgba[i] = 255;
    }
}

} // namespace

MeshHandle NullRenderer::CreateMesh(const MeshData& mesh) {
    if (!mesh.IsValid()) {
        Log::Error("render: mesh refused, its arrays disagree or an index is out of range");
        return {};
    }
    // Slot 0 is filled from the start, so the first mesh gets id 1 and id 0 can mean no mesh.
    meshes_.push_back({true, mesh.ComputeBounds()});
    return {static_cast<std::uint32_t>(meshes_.size() - 1)};
}

void NullRenderer::DestroyMesh(MeshHandle mesh) {
    // Only marks the slot, since removing it would shift the ids of later meshes. An id of 0 or
    // past the end is ignored.
    if (mesh.id != 0 && mesh.id < meshes_.size()) {
        meshes_[mesh.id].live = false;
    }
}

TextureHandle NullRenderer::CreateTexture(const Image& image) {
    if (!image.IsValid()) {
        Log::Error("render: texture refused, the image has no pixels or the wrong size");
        return {};
    }
    textures_.push_back(true);
    return {static_cast<std::uint32_t>(textures_.size() - 1)};
}

void NullRenderer::DestroyTexture(TextureHandle texture) {
    if (texture.id != 0 && texture.id < textures_.size()) {
        textures_[texture.id] = false;
    }
}

void NullRenderer::Render(const FrameDesc& frame) {
    // Stored before the early return below, so a frame hidden by its tint still gives captures a
    // size.
    screen_ = frame.screen;
    stats_ = {};
    // Counted as the GL backend counts: one draw per batch of each camera's passes, none for
    // a camera a later one covers or under an opaque tint.
    if (TintHidesThePicture(frame.tint)) {
        return;
    }
    // Sorted first because the hidden test looks at the cameras later in this order.
    SortCamerasByDepth(frame.cameras, cameraOrder_);
    for (std::size_t i = 0; i < cameraOrder_.size(); ++i) {
        if (HiddenByALaterCamera(frame.cameras, cameraOrder_, i, screen_)) {
            continue;
        }
        queue_.Build(frame.cameras[cameraOrder_[i]], screen_, frame.items, meshes_);
        queue_.AddTo(stats_);
        stats_.drawCalls += static_cast<int>(queue_.Opaque().size() + queue_.Transparent().size());
    }
}

bool NullRenderer::ReadPixels(Image& out) {
    if (screen_.x <= 0 || screen_.y <= 0) {
        return false;
    }
    FillBlack(screen_, out);
    return true;
}

TextureHandle NullRenderer::CaptureScreenTexture(Image& pixels) {
    if (!ReadPixels(pixels)) {
        pixels = {};
        Log::Error("render: no frame has been drawn yet, nothing to capture into a texture");
        return {};
    }
    return CreateTexture(pixels);
}

bool NullRenderer::RenderToImage(const FrameDesc& frame, int multiplier, Image& out) {
    if (frame.screen.x <= 0 || frame.screen.y <= 0) {
        out = {};
        Log::Error("render: cannot capture a frame with no size");
        return false;
    }
    const int m =
        ClampCaptureMultiplier(frame.screen, multiplier, {kMaxOffscreenSize, kMaxOffscreenSize});
    FillBlack(frame.screen * m, out);
    return true;
}

int NullRenderer::LiveMeshes() const {
    return static_cast<int>(
        std::count_if(meshes_.begin(), meshes_.end(), [](const MeshInfo& m) { return m.live; }));
}

int NullRenderer::LiveTextures() const {
    return static_cast<int>(std::count(textures_.begin(), textures_.end(), true));
}

} // namespace platform
