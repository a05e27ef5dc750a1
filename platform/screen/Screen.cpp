#include "platform/screen/Screen.h"

namespace platform {
namespace {
int gWidth = 1024;
int gHeight = 768;
float gDpi = 96.0f;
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

void Screen::SetDpi(float dpi) {
    gDpi = dpi;
}

void Screen::SetDeviceModel(std::string_view model) {
    Model() = std::string(model);
}

} // namespace platform
