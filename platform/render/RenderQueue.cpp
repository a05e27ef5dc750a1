/*
 * Works out what one camera draws: drops the items it cannot show, sorts the rest and merges
 * neighbours into instanced batches. Build runs the steps in a fixed order, because EmitBatches
 * merges only adjacent entries and so relies on the sort before it. Opaque and transparent batches
 * share one instances_ array, each batch naming its slice by first index and count. The free
 * functions at the end work on whole cameras: their drawing order, and whether a later one paints
 * over an earlier one.
 */
#include "platform/render/RenderQueue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace platform {
namespace {

using Planes = std::array<glm::vec4, 6>;

// The six planes of the view volume, normals pointing inwards (Gribb and Hartmann).
Planes FrustumPlanes(const glm::mat4& m) {
    // glm indexes by column first, so each row is gathered across the four columns.
    const glm::vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const glm::vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const glm::vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const glm::vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    // A point is inside when -w <= x <= w, and likewise for y and z. Thus w + x >= 0 gives the
    // left plane, w - x >= 0 the right one, then bottom, top, near and far.
    Planes planes{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (glm::vec4& p : planes) {
        // With a unit normal the plane equation gives a true distance, which SphereInView needs to
        // compare with a radius.
        const float len = glm::length(glm::vec3(p));
        if (len > 0.0f) {
            p /= len;
        }
    }
    return planes;
}

bool SphereInView(const Planes& planes, glm::vec3 centre, float radius) {
    for (const glm::vec4& p : planes) {
        // At signed distance -3 a sphere of radius 2 is wholly outside, while one of radius 4
        // still reaches in. A sphere near a corner may pass although it is out of view, which
        // costs a draw but loses nothing.
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius) {
            return false;
        }
    }
    return true;
}

// Compares squared column lengths and takes one root: scales of 1, 3 and 2 give 1, 9 and 4, hence
// 3. Using the largest keeps the scaled sphere around an unevenly stretched mesh.
float LargestScale(const glm::mat4& m) {
    const float sx = glm::dot(glm::vec3(m[0]), glm::vec3(m[0]));
    const float sy = glm::dot(glm::vec3(m[1]), glm::vec3(m[1]));
    const float sz = glm::dot(glm::vec3(m[2]), glm::vec3(m[2]));
    return std::sqrt(std::max({sx, sy, sz}));
}

// Past this distance the camera's fog leaves less than one level of 255 of a surface's
// colour, and the camera clears to that colour, so a surface wholly beyond it cannot be told
// from the clear and is not drawn. A clear of another colour narrows the margin by the gap
// (none left: nothing is culled); a camera that draws over another's picture culls nothing.
float FogHidesBeyond(const CameraParams& params) {
    constexpr float kNever = std::numeric_limits<float>::infinity();
    if (params.clearMode != ClearMode::Color) {
        return kNever;
    }
    const glm::vec3 gap = glm::abs(glm::vec3(params.clearColor) - params.fog.color);
    // A gap of 0.001 leaves about 0.0029, which moves the limit of Exponential fog at density 0.01
    // from about 554 to 584 units.
    const float leftOver = 1.0f / 255.0f - std::max({gap.x, gap.y, gap.z});
    return leftOver > 0.0f ? params.fog.HiddenBeyond(leftOver) : kNever;
}

} // namespace

void RenderQueue::Build(const CameraView& camera, glm::ivec2 screen,
                        std::span<const DrawItem> items, std::span<const MeshInfo> meshes) {
    // EmitBatches appends, so anything left from the last build would be drawn again.
    opaque_.clear();
    transparent_.clear();
    opaqueBatches_.clear();
    transparentBatches_.clear();
    instances_.clear();
    culled_ = 0;
    skipped_ = 0;
    Collect(camera, screen, items, meshes);
    SortOpaque(items);
    SortTransparent();
    EmitBatches(items, opaque_, opaqueBatches_);
    // Moves only the batch records. The matrices stay where they are, and firstInstance still
    // finds them.
    SortOpaqueBatches();
    EmitBatches(items, transparent_, transparentBatches_);
}

void RenderQueue::Collect(const CameraView& camera, glm::ivec2 screen,
                          std::span<const DrawItem> items, std::span<const MeshInfo> meshes) {
    const Planes planes = FrustumPlanes(ViewProjection(camera, screen));
    const bool orthographic = camera.params.projection == ProjectionKind::Orthographic;
    const glm::vec3 forward = glm::normalize(camera.rotation) * glm::vec3(0.0f, 0.0f, 1.0f);
    const std::uint32_t mask = camera.params.layerMask;
    const float fogHides =
        cullFogged_ ? FogHidesBeyond(camera.params) : std::numeric_limits<float>::infinity();
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        // The range test comes first because shifting a 32-bit mask by 32 or more is undefined.
        // Items dropped here count as neither culled nor skipped.
        if (item.layer > 31 || ((mask >> item.layer) & 1u) == 0) {
            continue;
        }
        if (item.material == nullptr || item.mesh.id >= meshes.size() ||
            !meshes[item.mesh.id].live) {
            ++skipped_;
            continue;
        }
        const MeshBounds& bounds = meshes[item.mesh.id].bounds;
        const glm::vec3 centre = glm::vec3(item.world * glm::vec4(bounds.centre, 1.0f));
        const float radius = bounds.radius * LargestScale(item.world);
        if (!SphereInView(planes, centre, radius)) {
            ++culled_;
            continue;
        }
        const glm::vec3 offset = centre - camera.position;
        const float reach = glm::length(offset);
        // Tests the nearest point of the sphere: with a limit of 235 and a centre at 250, radius
        // 10 is culled (240) and radius 20 is kept (230).
        if (reach - radius > fogHides) {
            ++culled_;
            continue;
        }
        if (item.material->transparent) {
            // Squared distances sort in the same order as plain ones. An orthographic camera sorts
            // by depth along its view instead.
            transparent_.push_back(
                {i, orthographic ? glm::dot(offset, forward) : glm::dot(offset, offset)});
            continue;
        }
        const float middle = orthographic ? glm::dot(offset, forward) : reach;
        // Sorts by the far side of the sphere, so a large shape around the camera follows the
        // small things inside it: centre 0 with radius 50 gives 50, centre 10 with radius 1 gives
        // 11.
        opaque_.push_back({i, middle + radius});
    }
}

void RenderQueue::SortOpaque(std::span<const DrawItem> items) {
    std::sort(opaque_.begin(), opaque_.end(), [items](const Entry& a, const Entry& b) {
        const DrawItem& x = items[a.item];
        const DrawItem& y = items[b.item];
        if (x.material != y.material) {
            // std::less orders unrelated pointers, which a plain < does not promise. Which
            // material comes first does not matter, only that equal ones are adjacent.
            return std::less<const Material*>()(x.material, y.material);
        }
        if (x.mesh.id != y.mesh.id) {
            return x.mesh.id < y.mesh.id;
        }
        // Nearest first within a run, so the entry that opens a batch holds the batch's smallest
        // distance.
        if (a.distance != b.distance) {
            return a.distance < b.distance;
        }
        // std::sort is not stable; the index settles ties the same way each time.
        return a.item < b.item;
    });
}

void RenderQueue::SortOpaqueBatches() {
    // firstInstance follows the emitted order (material, mesh), so ties keep that order.
    std::sort(opaqueBatches_.begin(), opaqueBatches_.end(),
              [](const DrawBatch& a, const DrawBatch& b) {
                  if (a.distance != b.distance) {
                      return a.distance < b.distance;
                  }
                  return a.firstInstance < b.firstInstance;
              });
}

void RenderQueue::SortTransparent() {
    std::sort(transparent_.begin(), transparent_.end(), [](const Entry& a, const Entry& b) {
        if (a.distance != b.distance) {
            return a.distance > b.distance;
        }
        return a.item < b.item;
    });
}

void RenderQueue::EmitBatches(std::span<const DrawItem> items, const std::vector<Entry>& entries,
                              std::vector<DrawBatch>& batches) {
    for (const Entry& entry : entries) {
        const DrawItem& item = items[entry.item];
        const auto index = static_cast<std::uint32_t>(instances_.size());
        // Every entry adds its matrix, merged or not, so a batch's instances stay contiguous.
        instances_.push_back(item.world);
        if (!batches.empty()) {
            DrawBatch& last = batches.back();
            // Entries A A B A become three batches: A from 0 with 2, B from 2, A from 3. Joining
            // the last A to the first would break the back-to-front order of transparent items.
            if (last.mesh == item.mesh && last.material == item.material) {
                ++last.instanceCount;
                continue;
            }
        }
        batches.push_back({item.mesh, item.material, index, 1, entry.distance});
    }
}

void SortCamerasByDepth(std::span<const CameraView> cameras, std::vector<std::uint32_t>& order) {
    order.clear();
    for (std::uint32_t i = 0; i < cameras.size(); ++i) {
        order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [cameras](std::uint32_t a, std::uint32_t b) {
        if (cameras[a].params.depth != cameras[b].params.depth) {
            return cameras[a].params.depth < cameras[b].params.depth;
        }
        // Cameras of equal depth keep their list order, so the later one draws on top.
        return a < b;
    });
}

// The argument at is a position in order, not a camera index. One later camera must cover the
// whole rectangle by itself; two halves together do not count.
bool HiddenByALaterCamera(std::span<const CameraView> cameras,
                          std::span<const std::uint32_t> order, std::size_t at,
                          glm::ivec2 screen) {
    const PixelRect below = ViewportPixels(cameras[order[at]].params, screen);
    for (std::size_t later = at + 1; later < order.size(); ++later) {
        const CameraParams& over = cameras[order[later]].params;
        // Without a colour clear the picture below can still show through.
        if (over.clearMode != ClearMode::Color) {
            continue;
        }
        const PixelRect r = ViewportPixels(over, screen);
        // Far edges in 64 bits: a scene or a script can set a viewport of any size.
        const auto end = [](int from, int size) { return std::int64_t{from} + size; };
        if (r.x <= below.x && r.y <= below.y &&
            end(r.x, r.width) >= end(below.x, below.width) &&
            end(r.y, r.height) >= end(below.y, below.height)) {
            return true;
        }
    }
    return false;
}

// Adds to the totals instead of setting them, so the queues of several cameras can sum into one
// FrameStats; an item drawn by two cameras counts twice.
void RenderQueue::AddTo(FrameStats& stats) const {
    ++stats.cameras;
    stats.opaqueItems += OpaqueCount();
    stats.transparentItems += TransparentCount();
    stats.culled += culled_;
    stats.skipped += skipped_;
}

} // namespace platform
