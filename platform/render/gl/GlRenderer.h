#pragma once
// The OpenGL renderer. It draws into whatever context is current when it is created (SDL
// makes a 3.3 core context on the desktop, a GLES 3.0 one on phones) and must be used and
// destroyed with that context current. Shaders stay within GLSL ES 3.00, with only the
// version line differing between the two.
//
// Per-instance world matrices come from one streamed instance buffer, so a group of equal
// mesh and material is one glDrawElementsInstanced call. Its shading (GlSurfaceShading.h)
// picks and feeds the program of each group: a small one per kind of surface.
//
// Off-screen captures draw into a framebuffer object made for the capture and freed after
// it, then put back the framebuffer and viewport that were bound before.
//
// Smooth edges (SetSamples above 0) draw each on-screen frame, from the second on, into a
// multisampled framebuffer of the screen's size (remade when the size changes); the
// interface draws into it too, since it stays bound, and FinishFrame resolves it into the
// window's framebuffer. A device that cannot make or resolve one logs why and draws plain.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/RenderQueue.h"
#include "platform/render/Renderer.h"
#include "platform/render/gl/GlSurfaceShading.h"

namespace platform {

class GlRenderer final : public Renderer {
public:
    // Null, with an error in the log, when the context is too old or the shaders fail.
    static std::unique_ptr<GlRenderer> Create();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    MeshHandle CreateMesh(const MeshData& mesh) override;
    void DestroyMesh(MeshHandle mesh) override;
    TextureHandle CreateTexture(const Image& image) override;
    void DestroyTexture(TextureHandle texture) override;
    void Render(const FrameDesc& frame) override;
    bool ReadPixels(Image& out) override;
    TextureHandle CaptureScreenTexture(Image& pixels) override;
    bool RenderToImage(const FrameDesc& frame, int multiplier, Image& out) override;
    FrameStats LastFrameStats() const override { return stats_; }
    void SetSamples(int samples) override;
    int Samples() const override { return samples_; }
    int DeviceChoiceOfSamples() const override;
    void FinishFrame() override;
    // The GL name of a texture, for another GL drawer in the same context (the interface's
    // raw images); 0 for an unknown or freed handle.
    std::uint32_t GlTextureName(TextureHandle texture) const {
        return texture.id < textures_.size() ? textures_[texture.id] : 0;
    }

    // One mipmap level of a texture read back, top row first, alpha 255 for RGB textures;
    // for tests and capture tools. False, with a log line, for an unknown texture or a level
    // past the end of its chain.
    bool ReadTexture(TextureHandle texture, int level, Image& out);
    // The largest off-screen picture this context can draw, in pixels per axis.
    glm::ivec2 MaxOffscreenSize() const;
    // Draws with another shading from the next frame on (one already initialised in this
    // context) and hands back the one used so far; a test draws the same frame both ways.
    std::unique_ptr<GlSurfaceShading> SwapShading(std::unique_ptr<GlSurfaceShading> shading);
    const GlSurfaceShading& Shading() const { return *shading_; }
    // What the fog hides is left out (RenderQueue::CullFogged); off for a reference picture.
    void CullFogged(bool on) { queue_.CullFogged(on); }

    // Samples that passed the depth test in the last Render(), per pass, summed over its
    // cameras: what overdraw benchmarks divide by the window's pixels. Counting waits for each
    // pass to finish, so it is for benchmarks only; desktop GL only (GLES 3.0 can only tell
    // whether any sample passed), where switching it on is refused with a log line.
    struct PassSamples {
        std::uint64_t opaque = 0;
        std::uint64_t transparent = 0;
    };
    bool CountSamples(bool on);
    PassSamples LastPassSamples() const { return passSamples_; }

private:
    struct GlMesh {
        std::uint32_t vao = 0;
        std::uint32_t vertexBuffer = 0;
        std::uint32_t indexBuffer = 0;
        std::int32_t indexCount = 0;
        bool flat = false; // every triangle has one normal at its three corners
    };
    GlRenderer() = default;
    bool Init();
    void RenderCamera(const CameraView& camera, const FrameDesc& frame);
    void Clear(const CameraParams& params, const PixelRect& rect);
    // A depth-only clear is left owed while nothing is drawn after it (a camera that shows
    // nothing this frame); it is paid before the depth in its rectangle is next used, unless a
    // clear covering it comes first.
    void OweDepthClear(const PixelRect& rect);
    void PayOwedDepthClear();
    void SetCameraUniforms(const CameraView& camera, const FrameDesc& frame);
    void UploadInstances();
    // Draws the batches, counting their samples into counted when CountSamples is on.
    void DrawPass(std::span<const DrawBatch> batches, std::uint64_t& counted);
    void DrawBatches(std::span<const DrawBatch> batches);
    // Binds the material's texture (or white) and sides; true when it has a texture.
    bool ApplyMaterial(const Material& material);
    void PointInstances(std::uint32_t firstInstance);
    TextureHandle AddTexture(std::uint32_t name, glm::ivec2 size);
    bool ReadFramebuffer(glm::ivec2 size, bool bottomRowFirst, Image& out);
    bool DrawOffscreen(const FrameDesc& frame, Image& out);
    // Binds where this on-screen frame is drawn: the multisampled framebuffer when smooth
    // edges are on and past the first frame, else the window's.
    void BindTarget();
    bool MakeMultisample(glm::ivec2 size);
    void FreeMultisample();

    struct Multisample {
        std::uint32_t framebuffer = 0;
        std::uint32_t color = 0;
        std::uint32_t depth = 0;
        glm::ivec2 size{0, 0};
        int samples = 0;
        bool resolved = false; // copied to the window once without an error
    };

    std::unique_ptr<GlSurfaceShading> shading_;
    std::uint32_t instanceBuffer_ = 0;
    std::size_t instanceCapacity_ = 0; // in matrices
    std::uint32_t whiteTexture_ = 0;
    std::vector<MeshInfo> meshInfo_{1};
    std::vector<GlMesh> meshes_{1};
    std::vector<std::uint32_t> textures_{0};       // GL names by handle id; 0 = freed
    std::vector<glm::ivec2> textureSizes_{{0, 0}}; // level 0, by handle id
    std::vector<std::uint32_t> cameraOrder_;
    std::vector<std::uint8_t> rowScratch_;
    RenderQueue queue_;
    glm::ivec2 screen_{0, 0};
    glm::vec4 tint_{0.0f, 0.0f, 0.0f, 1.0f}; // the frame's (FrameDesc::tint)
    FrameStats stats_;
    const Material* lastMaterial_ = nullptr;
    bool warnedSkipped_ = false;
    int samples_ = 0;
    int maxSamples_ = 0;
    Multisample multisample_;
    bool drawingMultisampled_ = false; // this frame went into multisample_
    bool offscreen_ = false;           // inside RenderToImage
    bool firstFrameDone_ = false;
    std::uint32_t sampleQuery_ = 0; // non-zero while CountSamples is on
    PassSamples passSamples_;
    bool depthClearOwed_ = false;
    PixelRect owedDepthClear_;
};

} // namespace platform
