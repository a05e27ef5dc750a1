#pragma once
// Facts about the screen the game is drawn on: its size in pixels, its dots per inch and the
// device's model name. The runtime keeps them current (a window resize changes the size);
// the headless runtime takes them from its options.

#include <string>
#include <string_view>

namespace platform {

// How far from each edge controls keep, in pixels: a notch, rounded corners or a system bar
// as the phone reports them. The picture still fills the whole screen.
struct SafeInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const SafeInsets&) const = default;
};

class Screen {
public:
    static int Width();
    static int Height();
    // 0 when the display does not say.
    static float Dpi();
    static const std::string& DeviceModel();

    static void SetSize(int width, int height);
    // Insets as given; SafeArea() clamps them to the current size, so at least a pixel's
    // square stays safe whatever the size becomes.
    static void SetSafeArea(const SafeInsets& insets);
    static SafeInsets SafeArea();
    static void SetDpi(float dpi);
    static void SetDeviceModel(std::string_view model);
};

} // namespace platform
