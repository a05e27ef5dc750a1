/*
 * Turns the active cameras and mesh renderers into plain arrays and hands them to the renderer,
 * either for the window or for an image. Both paths gather first and describe second, because the
 * frame description holds only views into the member arrays: the next gathering overwrites what it
 * points at.
 */
#include "platform/render/RenderSystem.h"

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ScreenTint.h"
#include "platform/screen/Screen.h"

namespace platform {
namespace {
RenderSystem* gCurrent = nullptr;
}

RenderSystem::RenderSystem(Renderer& renderer)
    : renderer_(renderer), meshes_(renderer), previous_(gCurrent) {
    // Systems stack up: the newest becomes current, and its destructor brings back the one that
    // was current before it.
    gCurrent = this;
}

RenderSystem::~RenderSystem() {
    if (gCurrent == this) {
        gCurrent = previous_;
    }
}

RenderSystem* RenderSystem::Current() {
    return gCurrent;
}

void RenderSystem::Gather() {
    cameras_.clear();
    for (const Camera* c : Camera::Active()) {
        cameras_.push_back(c->View());
    }
    items_.clear();
    for (MeshRenderer* r : MeshRenderer::Active()) {
        // A mesh handle belongs to the cache that gave it, so a renderer last gathered by another
        // system looks its mesh up again.
        if (r->meshOwner_ != this || !r->mesh_) {
            r->mesh_ = meshes_.Get(r->Shape());
            r->meshOwner_ = this;
        }
        DrawItem item;
        item.mesh = r->mesh_;
        item.material = &r->sharedMaterial();
        item.world = r->transform().LocalToWorld();
        item.layer = static_cast<uint32_t>(r->gameObject().Layer());
        items_.push_back(item);
    }
}

FrameDesc RenderSystem::Describe() const {
    FrameDesc frame;
    frame.screen = {Screen::Width(), Screen::Height()};
    frame.cameras = cameras_;
    frame.items = items_;
    frame.lighting = lighting_;
    frame.tint = ScreenTint::Combined();
    return frame;
}

void RenderSystem::Render() {
    Gather();
    renderer_.Render(Describe());
}

bool RenderSystem::RenderToImage(int multiplier, Image& out) {
    // Gathered again: the scene may have changed since the last frame was drawn.
    Gather();
    // The scene as its cameras see it: a tint belongs with the interface, which this leaves out.
    FrameDesc frame = Describe();
    // The default tint, (0, 0, 0, 1), changes nothing.
    frame.tint = FrameDesc{}.tint;
    return renderer_.RenderToImage(frame, multiplier, out);
}

} // namespace platform
