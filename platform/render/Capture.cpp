/*
 * Limits a requested capture multiplier to what fits the largest off-screen size, logging a
 * warning for each correction.
 */
#include "platform/render/Capture.h"

#include <algorithm>
#include <string>

#include "platform/log/Log.h"

namespace platform {

int ClampCaptureMultiplier(glm::ivec2 screen, int multiplier, glm::ivec2 maxSize) {
    if (multiplier < 1) {
        Log::Warning("render: capture multiplier " + std::to_string(multiplier) +
                     " is below 1, capturing at the screen's size");
        multiplier = 1;
    }
    // Whole division rounds down: a 1280 x 720 screen within 8192 x 4096 allows 6 and 5, so 5 is
    // used. An axis of zero size sets no limit and avoids dividing by zero.
    const int fitsX = screen.x > 0 ? maxSize.x / screen.x : multiplier;
    const int fitsY = screen.y > 0 ? maxSize.y / screen.y : multiplier;
    const int fits = std::max(1, std::min(fitsX, fitsY));
    if (multiplier > fits) {
        Log::Warning("render: capture multiplier " + std::to_string(multiplier) + " lowered to " +
                     std::to_string(fits) + ", this device draws at most " +
                     std::to_string(maxSize.x) + " x " + std::to_string(maxSize.y) +
                     " pixels off screen");
        multiplier = fits;
    }
    return multiplier;
}

} // namespace platform
