#include "platform/settings/SettingsLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace platform {

SettingsLock::SettingsLock(const std::string& settingsPath) {
    if (settingsPath == ":memory:") {
        return;
    }
    const std::string path = settingsPath + ".lock";
    // The store makes a missing folder for its file; the lock beside it comes first.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(settingsPath).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ignored);
    }
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        // An existing lock file in a folder that refuses writes can still be locked.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0) {
        state_ = State::Unlockable;
        reason_ = std::string("cannot open \"") + path + "\": " + std::strerror(errno);
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        return;
    }
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) {
        state_ = State::HeldByOther;
        reason_ = "another process holds \"" + path + "\"";
    } else {
        state_ = State::Unlockable;
        reason_ = "cannot lock \"" + path + "\": " + std::strerror(error);
    }
}

SettingsLock::~SettingsLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace platform
