#pragma once
// Takes part in every frame: gathers the enabled cameras and mesh renderers of the scene into
// the renderer's plain draw list and draws it. The lists are kept between frames, so a
// steady scene allocates nothing.

#include "platform/render/MeshCache.h"
#include "platform/render/Renderer.h"
#include "platform/scene/World.h"

#include <string>
#include <vector>

namespace platform {

class RenderSystem final : public EngineSystem {
public:
    explicit RenderSystem(Renderer& renderer);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    void Render() override;
    // Draws the current scene off screen at `multiplier` times the screen size (developer
    // screenshots; SavePng writes the result); the on-screen frame is untouched.
    bool RenderToImage(int multiplier, Image& out);
    Renderer& GetRenderer() { return renderer_; }
    Lighting& GetLighting() { return lighting_; }
    // The system drawing the running game, or null (tests without one).
    static RenderSystem* Current();

private:
    void Gather();
    FrameDesc Describe() const;

    Renderer& renderer_;
    MeshCache meshes_;
    Lighting lighting_;
    std::vector<CameraView> cameras_;
    std::vector<DrawItem> items_;
    RenderSystem* previous_;
};

} // namespace platform
