#pragma once
// The headless renderer: takes meshes, textures and frames and draws nothing, so the game
// runs without a window. Camera maths lives outside the renderer (CameraMath.h), so screen
// rays still work. Screen captures come back black at the last frame's size.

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
    FrameStats LastFrameStats() const override { return stats_; }

    // Meshes created and not destroyed, for leak checks in tests.
    int LiveMeshes() const;

private:
    std::vector<MeshInfo> meshes_{1};
    std::vector<bool> textures_{false};
    glm::ivec2 screen_{0, 0};
    FrameStats stats_;
};

} // namespace platform
