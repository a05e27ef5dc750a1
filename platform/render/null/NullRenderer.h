#pragma once
// The headless renderer: takes meshes, textures and frames and draws nothing, so the game
// runs without a window. Each frame still goes through the same render queue as the GL
// backend, so LastFrameStats() gives the draw calls and items a real device would draw. Camera
// maths lives outside the renderer (CameraMath.h), so screen rays still work. Screen captures come
// back black at the last frame's size (times the multiplier off screen), and a captured texture is
// a real handle, so the game's capture and share flows run headless.

#include <vector>

#include "platform/render/RenderQueue.h"
#include "platform/render/Renderer.h"

namespace platform {

class NullRenderer final : public Renderer {
public:
    MeshHandle CreateMesh(const MeshData& mesh) override;
    void DestroyMesh(MeshHandle mesh) override;
    TextureHandle CreateTexture(const Image& image) override;
    void DestroyTexture(TextureHandle texture) override;
    void Render(const FrameDesc& frame) override;
    bool ReadPixels(Image& out) override;
    TextureHandle CaptureScreenTexture(Image& pixels) override;
    bool RenderToImage(const FrameDesc& frame, int multiplier, Image& out) override;
    FrameStats LastFrameStats() const override { return stats_; }
    // Kept and answered as the GL renderer would, so the switch for it works headless.
    void SetSamples(int samples) override { samples_ = SupportedSamples(samples, 8); }
    int Samples() const override { return samples_; }

    // Meshes created and not destroyed, for leak checks in tests.
    int LiveMeshes() const;
    // Textures created (captures included) and not destroyed, for leak checks in tests.
    int LiveTextures() const;
    // Off-screen captures are held to this size per axis, as a small device would.
    static constexpr int kMaxOffscreenSize = 8192;

private:
    std::vector<MeshInfo> meshes_{1};
    std::vector<bool> textures_{false};
    glm::ivec2 screen_{0, 0};
    FrameStats stats_;
    RenderQueue queue_;
    std::vector<std::uint32_t> cameraOrder_;
    int samples_ = 0;
};

} // namespace platform
