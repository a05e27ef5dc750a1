#include "social/PlayerScreenshot.h"

#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "social/ScreenPicture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

// Enough for any number of pictures a player takes in one second.
constexpr int kMaxSameSecond = 99;

// The longest folder the notice prints whole: its line is not broken (a path has no spaces)
// and must fit beside the button on the narrowest screen.
constexpr std::size_t kShownFolderBytes = 44;

// The place as a player reads it: the home folder as "~", and a long path by its end, where
// the folder's own name is, after "...".
std::string Shown(const std::string& path) {
    const char* home = std::getenv("HOME");
    const std::string_view h = home != nullptr ? home : "";
    std::string shown = path;
    if (h.size() > 1 && path.size() > h.size() && path.compare(0, h.size(), h) == 0 &&
        path[h.size()] == '/') {
        shown = "~" + path.substr(h.size());
    }
    if (shown.size() <= kShownFolderBytes) {
        return shown;
    }
    std::size_t from = shown.size() - (kShownFolderBytes - 3);
    while (from < shown.size() && (static_cast<unsigned char>(shown[from]) & 0xC0) == 0x80) {
        ++from; // not inside a character
    }
    return "..." + shown.substr(from);
}

// The first of "name.png", "name-2.png" ... that is not taken; empty when all are.
std::string FreePath(const std::string& folder, const std::string& fileName) {
    const std::string stem = fileName.substr(0, fileName.size() - 4); // without ".png"
    std::error_code error;
    for (int n = 1; n <= kMaxSameSecond; ++n) {
        const std::string path =
            folder + (n == 1 ? fileName : stem + "-" + std::to_string(n) + ".png");
        if (!std::filesystem::exists(path, error)) {
            return path;
        }
    }
    return {};
}

} // namespace

void PlayerScreenshot::Describe(platform::TypeBuilder<PlayerScreenshot>& t) {
    t.Field("notice", &PlayerScreenshot::notice);
    t.Field("noticeSeconds", &PlayerScreenshot::noticeSeconds);
    t.Op("Save", &PlayerScreenshot::Save);
}

std::string PlayerScreenshot::FileName(const platform::LocalDateTime& at) {
    char name[64];
    std::snprintf(name, sizeof name, "Skyreach-%04d-%02d-%02d-%02d%02d%02d.png", at.year, at.month,
                  at.day, at.hour, at.minute, at.second);
    return name;
}

void PlayerScreenshot::Save() {
    StartCoroutine(SaveAfterTheFrame());
}

platform::Routine PlayerScreenshot::SaveAfterTheFrame() {
    // After this frame's drawing, and before the notice shows, so the picture holds the
    // screen the player pressed on.
    co_await platform::WaitForEndOfFrame{};
    const std::vector<std::uint8_t> png = ScreenAsPng("PlayerScreenshot");
    const std::string path =
        FreePath(platform::Device::PicturesFolder(), FileName(platform::Calendar::Now()));
    const bool saved =
        !png.empty() && !path.empty() &&
        platform::Device::WriteWholeFile(
            path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    if (!saved) {
        platform::Log::Warning("PlayerScreenshot: the screenshot was not saved");
        Tell("The screenshot could not be saved");
        co_return;
    }
    platform::Log::Info("PlayerScreenshot: screenshot saved to " + path);
    const std::filesystem::path file(path);
    Tell("Saved " + file.filename().string() + "\nin " + Shown(file.parent_path().string()));
}

void PlayerScreenshot::Tell(const std::string& text) {
    platform::Text* label = notice.Get();
    if (label == nullptr) {
        return;
    }
    label->SetText(text);
    label->gameObject().SetActive(true);
    StopCoroutine(hideNotice_);
    hideNotice_ =
        StartCoroutine([](platform::Ref<platform::Text> shown, float seconds) -> platform::Routine {
            co_await platform::WaitForSeconds{seconds};
            if (platform::Text* t = shown.Get()) {
                t->gameObject().SetActive(false);
            }
        }(notice, noticeSeconds));
}
