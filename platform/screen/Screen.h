#pragma once
// Facts about the screen the game is drawn on: its size in pixels, its dots per inch and the
// device's model name. The runtime keeps them current (a window resize changes the size);
// the headless runtime takes them from its options.

#include <string>
#include <string_view>

namespace platform {

class Screen {
public:
    static int Width();
    static int Height();
    // 0 when the display does not say.
    static float Dpi();
    static const std::string& DeviceModel();

    static void SetSize(int width, int height);
    static void SetDpi(float dpi);
    static void SetDeviceModel(std::string_view model);
};

} // namespace platform
