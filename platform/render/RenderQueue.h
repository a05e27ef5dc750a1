#pragma once
// Turns a frame's draw list into what one camera draws: visible items split into opaque
// groups (same mesh and material: one instanced draw each) and transparent items sorted back
// to front, with all world matrices laid out in one array ready for an instance buffer.
// Backends share it so that the order is the same everywhere and testable without a GPU.
// Its vectors are kept between frames, so building allocates only while the list grows.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/CameraMath.h"
#include "platform/render/Renderer.h"

namespace platform {

// What the queue needs to know of each mesh, indexed by handle id (index 0 stays unused).
struct MeshInfo {
    bool live = false;
    MeshBounds bounds;
};

struct DrawBatch {
    MeshHandle mesh;
    const Material* material = nullptr;
    std::uint32_t firstInstance = 0; // into Instances()
    std::uint32_t instanceCount = 0;
    // The distance its first instance was sorted by (see Opaque() and Transparent()).
    float distance = 0.0f;
};

class RenderQueue {
public:
    // Builds the passes of one camera. Items whose mesh is not live in the table or that
    // have no material are skipped; items outside the camera's layer mask are left out
    // without counting; items whose bounds lie outside the view count as culled, and so do
    // those whose bounds lie wholly where the fog leaves less than one level of 255 of their
    // colour, when the camera clears to the fog's colour (nothing of them could be told from
    // the clear).
    void Build(const CameraView& camera, glm::ivec2 screen, std::span<const DrawItem> items,
               std::span<const MeshInfo> meshes);

    // One batch per mesh and material pair in view (one instanced draw each). Front to back,
    // so that the depth test rejects hidden pixels before they are shaded: an instance's
    // distance is that of the far side of its bounding sphere (along the view for orthographic
    // cameras), so small things in front come first and what surrounds the eye (the walls of
    // a tunnel around the camera) last; instances nearest first within a batch, the batches
    // in the order of their first instances. Ties in material, mesh, frame order. (By the
    // nearest point instead, whatever reaches behind the eye would come first: in the tunnel
    // a fifth to a quarter more samples pass, the walls, ribs and strips drawn before the
    // ship and the pieces in front of them.)
    std::span<const DrawBatch> Opaque() const { return opaqueBatches_; }
    // Farthest first (by distance for perspective cameras, by depth along the view for
    // orthographic ones; ties in frame order). Neighbours with the same mesh and material
    // share a batch, which keeps the order since instances draw in sequence.
    std::span<const DrawBatch> Transparent() const { return transparentBatches_; }
    std::span<const glm::mat4> Instances() const { return instances_; }
    // On by default; off draws what the fog hides too, for a picture to compare against.
    void CullFogged(bool on) { cullFogged_ = on; }

    int OpaqueCount() const { return static_cast<int>(opaque_.size()); }
    int TransparentCount() const { return static_cast<int>(transparent_.size()); }
    int Culled() const { return culled_; }
    int Skipped() const { return skipped_; }
    // Adds this camera to a frame's figures: one camera and its items, culled and skipped
    // (draw calls are the backend's to count).
    void AddTo(FrameStats& stats) const;

private:
    struct Entry {
        std::uint32_t item = 0;
        float distance = 0.0f;
    };

    void Collect(const CameraView& camera, glm::ivec2 screen, std::span<const DrawItem> items,
                 std::span<const MeshInfo> meshes);
    void SortOpaque(std::span<const DrawItem> items);
    void SortOpaqueBatches();
    void SortTransparent();
    void EmitBatches(std::span<const DrawItem> items, const std::vector<Entry>& entries,
                     std::vector<DrawBatch>& batches);

    std::vector<Entry> opaque_;
    std::vector<Entry> transparent_;
    std::vector<DrawBatch> opaqueBatches_;
    std::vector<DrawBatch> transparentBatches_;
    std::vector<glm::mat4> instances_;
    int culled_ = 0;
    int skipped_ = 0;
    bool cullFogged_ = true;
};

// Indices of the cameras in drawing order: rising depth, ties in frame order. Reuses order.
void SortCamerasByDepth(std::span<const CameraView> cameras, std::vector<std::uint32_t>& order);

// True when camera order[at] leaves nothing on screen: a camera drawn after it clears colour
// and depth over the whole of its viewport (the shop's stage over the tunnel behind it).
// Backends skip it, clear included, since no pixel of it would be shown.
bool HiddenByALaterCamera(std::span<const CameraView> cameras,
                          std::span<const std::uint32_t> order, std::size_t at,
                          glm::ivec2 screen);

// True when a frame's tint (FrameDesc::tint) leaves nothing of the cameras' pictures: an
// opaque screen tint, such as a panel's solid backdrop. Cameras then only clear, to the
// tint's colour, and draw no surface.
inline bool TintHidesThePicture(const glm::vec4& tint) {
    return tint.w <= 0.0f;
}

} // namespace platform
