/*
 * Sorts the device into size class 1, 2 or 3 and publishes it in the static deviceSize, which is 0
 * until Start has run.
 */
#include "session/MYScreenHeightAdjustment.h"

#include "platform/screen/Screen.h"

#include <cmath>

int32_t MYScreenHeightAdjustment::deviceSize = 0;

void MYScreenHeightAdjustment::Describe(platform::TypeBuilder<MYScreenHeightAdjustment>& t) {
    t.Static("deviceSize", &MYScreenHeightAdjustment::deviceSize);
}

// 1920 pixels at 401 dpi are about 4.8 inches, class 1; 2560 at 480 are about 5.3, class 2. The
// model test comes last, so an iPad is 3 whatever its height.
int32_t MYScreenHeightAdjustment::Classify(int heightPixels, float dpi,
                                           const std::string& deviceModel) {
    int32_t size = 1;
    // A display that reports 0 dots per inch gives an infinite height: the larger class.
    const float inches = dpi > 0.0f ? static_cast<float>(heightPixels) / dpi : INFINITY;
    if (inches >= 5.0f) {
        size = 2;
    }
    if (deviceModel.find("iPad") != std::string::npos) {
        size = 3;
    }
    return size;
}

void MYScreenHeightAdjustment::Start() {
    deviceSize = Classify(platform::Screen::Height(), platform::Screen::Dpi(),
                          platform::Screen::DeviceModel());
}
