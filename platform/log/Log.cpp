/*
 * Sends each log line to standard error, to the open log file and to the innermost capture, with
 * one mutex guarding all three. A thread that has a hold set is diverted before that mutex: its
 * lines and file openings collect in the hold. Release later passes them back through
 * Log::OpenFile and Log::Write in their recorded order.
 */
#include "platform/log/Log.h"

#include <cstdint>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// Not recursive: code that runs with it held must not write to the log, or it would lock itself
// up.
std::mutex gMutex;
FILE* gFile = nullptr;
std::string gPath;  // of the open file
uint64_t gSize = 0; // bytes in it
bool gEcho = true;
LogCapture* gCapture = nullptr;
// The hold of the calling thread, while it holds its lines.
thread_local LogHold* tHold = nullptr;

const char* Prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Warning:
        return "warning: ";
    case LogLevel::Error:
        return "error: ";
    case LogLevel::Normal:
        break;
    }
    return "";
}

// Moves the full file to "<path>.1" (replacing an older one) and starts a new one. The
// mutex is held.
void RotateLocked() {
    // Closed before the move, because an open handle can follow the renamed file and later lines
    // would land in the old log.
    if (gFile != nullptr) {
        std::fclose(gFile);
        gFile = nullptr;
    }
    std::rename(gPath.c_str(), (gPath + Log::kOldSuffix).c_str());
    gFile = std::fopen(gPath.c_str(), "a");
    gSize = 0;
}

void WriteFileLocked(LogLevel level, std::string_view text) {
    // Prefix, text and newline: a warning "disk full" counts 9 + 9 + 1 = 19 bytes.
    const uint64_t bytes = std::strlen(Prefix(level)) + text.size() + 1;
    // An empty file takes the line whatever its length, since rotating would only put an empty
    // file over the older log.
    if (gSize > 0 && gSize + bytes > Log::kRotateBytes) {
        RotateLocked();
        if (gFile == nullptr) {
            return;
        }
    }
    std::fprintf(gFile, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    std::fflush(gFile);
    gSize += bytes;
}

} // namespace

void Log::Write(LogLevel level, std::string_view text) {
    if (tHold != nullptr) {
        tHold->entries_.push_back({false, level, std::string(text)});
        return;
    }
    std::lock_guard lock(gMutex);
    const int len = static_cast<int>(text.size());
    if (gEcho) {
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), len, text.data());
    }
    if (gFile != nullptr) {
        WriteFileLocked(level, text);
    }
    if (gCapture != nullptr) {
        gCapture->lines_.push_back({level, std::string(text)});
    }
}

bool Log::OpenFile(const std::string& path) {
    if (tHold != nullptr) {
        tHold->entries_.push_back({true, LogLevel::Normal, path});
        return true;
    }
    std::lock_guard lock(gMutex);
    if (gFile != nullptr) {
        std::fclose(gFile);
    }
    gPath = path;
    gFile = std::fopen(path.c_str(), "a");
    if (gFile == nullptr) {
        return false;
    }
    // Appending continues an existing file, so its present length has to be counted towards the
    // limit.
    const long size = std::fseek(gFile, 0, SEEK_END) == 0 ? std::ftell(gFile) : 0;
    gSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    if (gSize >= kRotateBytes) {
        RotateLocked();
    }
    return gFile != nullptr;
}

void Log::CloseFile() {
    std::lock_guard lock(gMutex);
    if (gFile != nullptr) {
        std::fclose(gFile);
        gFile = nullptr;
    }
}

void Log::SetEchoToStderr(bool echo) {
    std::lock_guard lock(gMutex);
    gEcho = echo;
}

LogHold::~LogHold() {
    Stop();
}

void LogHold::Start() {
    tHold = this;
}

void LogHold::Stop() {
    // A hold destroyed on another thread, or after a different hold took over, leaves the current
    // one in place.
    if (tHold == this) {
        tHold = nullptr;
    }
}

void LogHold::Release() {
    std::vector<Entry> entries;
    // Swapped out first: if this thread still holds into the same object, replayed entries go to
    // the new list, not the one being walked.
    entries.swap(entries_);
    for (const Entry& e : entries) {
        if (e.openFile) {
            Log::OpenFile(e.text);
        } else {
            Log::Write(e.level, e.text);
        }
    }
}

LogCapture::LogCapture() {
    std::lock_guard lock(gMutex);
    // Captures form a stack through outer_, so they must be destroyed in the reverse order of
    // their making.
    outer_ = gCapture;
    gCapture = this;
}

LogCapture::~LogCapture() {
    std::lock_guard lock(gMutex);
    gCapture = outer_;
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(gMutex);
    return lines_;
}

bool LogCapture::Contains(std::string_view text, LogLevel level) const {
    std::lock_guard lock(gMutex);
    for (const Line& line : lines_) {
        if (line.level == level && line.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(gMutex);
    for (const Line& line : lines_) {
        if (line.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(gMutex);
    lines_.clear();
}

} // namespace platform
