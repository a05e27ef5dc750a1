/*
 * Turns a pop call into an image file: it starts a coroutine that waits for the end of the frame,
 * gets the PNG bytes from ScreenAsPng and writes them to the data folder.
 */
#include "social/MYFacebookmanager.h"

#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "social/ScreenPicture.h"

#include <string>
#include <string_view>

void MYFacebookmanager::Describe(platform::TypeBuilder<MYFacebookmanager>& t) {
    t.Op("pop", &MYFacebookmanager::pop);
    t.Op("LogIn", &MYFacebookmanager::LogIn);
    t.Op("Share", &MYFacebookmanager::Share);
}

void MYFacebookmanager::pop() {
    StartCoroutine(ShareImageShot());
}

platform::Routine MYFacebookmanager::ShareImageShot() {
    // After this frame's drawing, so the capture holds what the player sees.
    co_await platform::WaitForEndOfFrame{};
    const std::vector<std::uint8_t> png = ScreenAsPng("MYFacebookmanager");
    // No bytes: leaving before the write keeps the previous capture on disk.
    if (png.empty()) {
        co_return;
    }
    const std::string path = platform::Device::DataFolder() + kCaptureFile;
    if (platform::Device::WriteWholeFile(
            path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
        platform::Log::Info("MYFacebookmanager: screen captured to " + path);
    }
}
