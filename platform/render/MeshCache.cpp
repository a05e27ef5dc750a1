/*
 * Normalises a shape, scans the entries for an equal one and builds and uploads only on a miss;
 * Clear destroys the meshes before forgetting their handles.
 */
#include "platform/render/MeshCache.h"

namespace platform {

MeshHandle MeshCache::Get(const PrimitiveShape& shape) {
    const PrimitiveShape key = shape.Normalised();
    for (const auto& [known, handle] : entries_) {
        if (known == key) {
            return handle;
        }
    }
    const MeshHandle handle = renderer_.CreateMesh(BuildPrimitive(key));
    entries_.emplace_back(key, handle);
    return handle;
}

void MeshCache::Clear() {
    for (const auto& entry : entries_) {
        renderer_.DestroyMesh(entry.second);
    }
    entries_.clear();
}

} // namespace platform
