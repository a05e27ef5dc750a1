/*
 * Keeps one set of screen facts for the whole process, which the setters store exactly as given.
 * The safe area alone is worked out on read, from the latest insets and size, so SetSize and
 * SetSafeArea may come in either order.
 */
#include "platform/screen/Screen.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace platform {
namespace {
int gWidth = 1024;
int gHeight = 768;
float gDpi = 96.0f;
SafeInsets gInsets;
std::string& Model() {
    static std::string model = "Desktop";
    return model;
}
} // namespace

int Screen::Width() {
    return gWidth;
}

int Screen::Height() {
    return gHeight;
}

float Screen::Dpi() {
    return gDpi;
}

const std::string& Screen::DeviceModel() {
    return Model();
}

void Screen::SetSize(int width, int height) {
    gWidth = width;
    gHeight = height;
}

void Screen::SetSafeArea(const SafeInsets& insets) {
    gInsets = insets;
}

SafeInsets Screen::SafeArea() {
    auto clamp = [](int low, int high, int room) {
        low = std::clamp(low, 0, std::max(room - 1, 0));
        // The low edge is served first and the high one gets what is left: with room 100, insets
        // 80 and 50 become 80 and 19.
        high = std::clamp(high, 0, std::max(room - 1 - low, 0));
        return std::pair(low, high);
    };
    SafeInsets s;
    std::tie(s.left, s.right) = clamp(gInsets.left, gInsets.right, gWidth);
    std::tie(s.bottom, s.top) = clamp(gInsets.bottom, gInsets.top, gHeight);
    return s;
}

void Screen::SetDpi(float dpi) {
    gDpi = dpi;
}

void Screen::SetDeviceModel(std::string_view model) {
    Model() = std::string(model);
}

} // namespace platform
