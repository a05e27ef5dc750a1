#pragma once
// Screen captures to files: the frame drawn again off screen at a whole multiple of the
// screen's size (a multiplier of 4 turns a 1280 x 720 screen into a 5120 x 2880 picture)
// and written as a PNG. ClampCaptureMultiplier is in platform_render, beside the renderers
// that use it; CaptureToFile writes through the image codec and is in platform_render_image.

#include <string>

#include <glm/glm.hpp>

#include "platform/render/Renderer.h"

namespace platform {

// The multiplier to draw at: the requested one when screen x multiplier fits maxSize on both
// axes, else the largest that does (a warning says so), and never below 1 (a multiplier
// below 1 is taken as 1, with a warning too).
int ClampCaptureMultiplier(glm::ivec2 screen, int multiplier, glm::ivec2 maxSize);

// Draws the frame at multiplier x its screen size without touching the on-screen picture and
// writes it to path as a PNG, replacing any file there. False, with the reason in the log,
// when the frame cannot be drawn or the file cannot be written.
bool CaptureToFile(Renderer& renderer, const FrameDesc& frame, const std::string& path,
                   int multiplier);

} // namespace platform
