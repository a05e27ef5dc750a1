#pragma once
// The UI backend that draws nothing: the headless runtime still lays out, builds the draw
// list and routes presses, so buttons work from the script driver. It batches the list as
// the GL backend does, so LastDrawCalls() is what a real device would draw.

#include "platform/ui/UiBackend.h"
#include "platform/ui/UiBatches.h"

namespace platform {

class NullUiBackend final : public UiBackend {
public:
    void Draw(const UiDrawList& list, const FontAtlas& /*atlas*/) override {
        ++frames_;
        lastQuads_ = list.quads.size();
        batches_.Build(list);
    }
    int LastDrawCalls() const override { return static_cast<int>(batches_.Batches().size()); }
    int Frames() const { return frames_; }
    std::size_t LastQuadCount() const { return lastQuads_; }

private:
    int frames_ = 0;
    std::size_t lastQuads_ = 0;
    UiBatches batches_;
};

} // namespace platform
