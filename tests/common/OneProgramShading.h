#pragma once
// The 3D pass as it was shaded when one program drew every surface, branching per pixel on
// the material and the fog (its text below is that program's, as it stood): the reference
// the pixel tests hold the game's own shading to. Needs a GL context, current.

#include <cstdint>

#include "platform/render/gl/GlSurfaceShading.h"

namespace testing_support {

class OneProgramShading final : public platform::GlSurfaceShading {
public:
    ~OneProgramShading() override;
    bool Init() override;
    void SetView(const platform::SurfaceView& view) override;
    bool Use(const platform::Surface& surface) override;
    int ProgramCount() const override { return program_ != 0 ? 1 : 0; }

private:
    std::uint32_t program_ = 0;
    platform::SurfaceView view_;
    bool viewSet_ = false;
};

} // namespace testing_support
