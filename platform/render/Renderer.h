#pragma once
// The renderer: meshes and textures uploaded once and named by handles, then one frame at a
// time a list of cameras and a draw list of plain data. Scene components gather the list;
// the renderer knows nothing of objects.
//
// Per camera, in rising depth order (equal depths keep their order in the frame): clear as
// the camera asks inside its viewport, keep the items whose layer is in its mask and whose
// bounds are in view, draw the opaque ones grouped by mesh and material (one instanced draw
// per group), then the transparent ones back to front, all with the camera's fog and the
// frame's lighting.
//
// Backends: null/ accepts everything and draws nothing (the headless runtime); gl/ draws
// with OpenGL 3.3 core into the context current when it was made.

#include <cstdint>
#include <span>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/render/CameraMath.h"
#include "platform/render/Handles.h"
#include "platform/render/Image.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace platform {

// One mesh to draw this frame. The material is borrowed: its owner keeps it alive until
// Render() returns. Items with no mesh or no material are skipped.
struct DrawItem {
    MeshHandle mesh;
    const Material* material = nullptr;
    glm::mat4 world{1.0f};
    std::uint32_t layer = 0; // 0..31, tested against each camera's layer mask
};

// The game's single key light plus ambient. The default shines from above and from the
// player's side (it travels down and along +z, slightly from the right), so floors and the
// faces of ribs and obstacles turned to a player looking down +z read bright, and the two
// side walls differ.
struct Lighting {
    glm::vec3 keyDirection = glm::normalize(glm::vec3(-0.25f, -1.0f, 0.45f)); // way it travels
    glm::vec3 keyColor{0.85f, 0.85f, 0.85f};
    float ambient = 0.25f;
};

struct FrameDesc {
    glm::ivec2 screen{0, 0}; // drawable size in pixels
    std::span<const CameraView> cameras;
    std::span<const DrawItem> items;
    Lighting lighting;
    // Every camera's picture becomes picture * tint.a + tint.rgb (ScreenTint); (0, 0, 0, 1)
    // leaves it as it is.
    glm::vec4 tint{0.0f, 0.0f, 0.0f, 1.0f};
};

// What the last Render() did, for tests, benchmarks and a debug overlay.
struct FrameStats {
    int cameras = 0;
    int drawCalls = 0;
    int opaqueItems = 0;      // drawn, summed over cameras
    int transparentItems = 0; // drawn, summed over cameras
    int culled = 0;           // out of view or hidden by fog, summed over cameras
    int skipped = 0;          // no mesh, unknown mesh or no material
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // Uploads a mesh; an invalid one is refused with a log line and a null handle.
    virtual MeshHandle CreateMesh(const MeshData& mesh) = 0;
    // Frees a mesh; unknown or null handles are ignored.
    virtual void DestroyMesh(MeshHandle mesh) = 0;
    // Uploads RGBA pixels (top row first); an invalid image is refused with a log line.
    virtual TextureHandle CreateTexture(const Image& image) = 0;
    virtual void DestroyTexture(TextureHandle texture) = 0;

    // Draws one frame. Allocates nothing once the draw list has stopped growing.
    virtual void Render(const FrameDesc& frame) = 0;
    // The pixels of the last frame, top row first, alpha 255. Call it after Render() and
    // before the window's buffers are swapped. False when there is nothing to read.
    virtual bool ReadPixels(Image& out) = 0;
    // Copies the last frame (same timing as ReadPixels) into a new RGB texture with its full
    // mipmap chain, ready for a material, and leaves the same pixels in `pixels` for PNG
    // encoding. The caller owns the texture and frees it with DestroyTexture. A null handle
    // and an empty image, with a log line, when there is nothing to read.
    virtual TextureHandle CaptureScreenTexture(Image& pixels) = 0;
    // Draws the frame again off screen at `multiplier` times its screen size and reads it
    // back into `out` (top row first, alpha 255). The on-screen picture, ReadPixels and
    // LastFrameStats stay those of the last Render(). A multiplier the device cannot hold
    // is lowered to the largest it can, and one below 1 is taken as 1, each with a warning.
    // False, with an error logged, when the frame has no size or the drawing fails.
    virtual bool RenderToImage(const FrameDesc& frame, int multiplier, Image& out) = 0;
    virtual FrameStats LastFrameStats() const = 0;

    // Smooth edges: samples per pixel of the on-screen picture, 0 (off), 2, 4 or 8; more than
    // the device offers is lowered to its most, with a log line. A multisampled picture is
    // drawn off screen and copied to the window by FinishFrame; it is made from the second
    // frame on, so the first frame never waits for it. Off-screen captures never use it.
    virtual void SetSamples(int samples) = 0;
    virtual int Samples() const = 0;
    // The device's own choice of samples (DeviceSamples of its GL renderer; 0 headless).
    virtual int DeviceChoiceOfSamples() const { return 0; }
    // After the last drawing of a frame (the interface's too) and before ReadPixels or the
    // window's swap: puts the frame's picture where the window shows it.
    virtual void FinishFrame() {}
};

// Sample counts a player or a command line may ask for.
bool IsSampleCount(int samples);
// Whether the GL renderer string names a software rasteriser (llvmpipe, softpipe,
// SwiftShader), where every extra sample costs a whole pixel's shading on the CPU.
bool IsSoftwareRasteriser(std::string_view rendererName);
// The most of 2, 4 and 8 that is neither above `asked` nor above the device's `most`; 0 when
// none is.
int SupportedSamples(int asked, int most);
// The device's own choice: none on a software rasteriser, 4 on hardware.
int DeviceSamples(std::string_view rendererName);

} // namespace platform
