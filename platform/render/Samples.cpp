/*
 * Decides how many samples per pixel to use from plain numbers and the renderer's name, without
 * calling GL.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace platform {

bool IsSampleCount(int samples) {
    return samples == 0 || samples == 2 || samples == 4 || samples == 8;
}

bool IsSoftwareRasteriser(std::string_view rendererName) {
    // Lowered first, so that "SwiftShader" matches "swiftshader".
    std::string lower(rendererName);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swiftshader"}) {
        if (lower.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int SupportedSamples(int asked, int most) {
    int samples = 0;
    // Tried in rising order, so the last fit is the largest: asked 8 with most 6 gives 4.
    for (int n : {2, 4, 8}) {
        if (n <= asked && n <= most) {
            samples = n;
        }
    }
    return samples;
}

int DeviceSamples(std::string_view rendererName) {
    return IsSoftwareRasteriser(rendererName) ? 0 : 4;
}

} // namespace platform
