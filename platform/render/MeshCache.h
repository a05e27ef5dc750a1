#pragma once
// One uploaded mesh per distinct primitive shape: the tunnel lays hundreds of boxes and
// tubes, and they all share a handful of meshes (which is also what lets them batch). The
// cache belongs to one renderer and frees its meshes when cleared or destroyed.

#include <utility>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

namespace platform {

class MeshCache {
public:
    explicit MeshCache(Renderer& renderer) : renderer_(renderer) {}
    ~MeshCache() { Clear(); }
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // The mesh for that shape, built and uploaded on first use.
    MeshHandle Get(const PrimitiveShape& shape);
    // Frees every mesh the cache made; handles it gave out stop drawing.
    void Clear();
    std::size_t Size() const { return entries_.size(); }

private:
    Renderer& renderer_;
    std::vector<std::pair<PrimitiveShape, MeshHandle>> entries_;
};

} // namespace platform
