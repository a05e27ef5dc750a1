/*
 * Turns events and user properties into JSON lines and appends them to a file away from the
 * caller. The calling thread stamps and formats a line, and Hand queues it in pending_ under
 * mutex_; WriterLoop, or Drain in a one-thread build, swaps the queue out and writes without
 * holding the lock. handed_ and finished_ count lines in and out for Flush. On destruction the
 * checks end first, then the writer, and the file closes last.
 */
#include "platform/analytics/desktop/DesktopAnalytics.h"

#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

// Invalid UTF-8 in a name or value is replaced, never thrown over: a line always comes out.
std::string Dump(const Json& j) {
    // Indent -1 keeps an object on one line, and line breaks inside strings come out escaped, so a
    // raw line break marks the end of a record and nothing else.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json ParameterJson(const AnalyticsParameter& p) {
    Json j;
    j["name"] = p.name;
    if (const auto* i = std::get_if<int64_t>(&p.value)) {
        j["type"] = "int";
        j["value"] = *i;
    } else if (const auto* d = std::get_if<double>(&p.value)) {
        // An infinite or NaN value comes out as null while the type still says double, so a reader
        // must accept both.
        j["type"] = "double";
        j["value"] = std::isfinite(*d) ? Json(*d) : Json(nullptr); // JSON has no NaN
    } else {
        j["type"] = "string";
        j["value"] = std::get<std::string>(p.value);
    }
    return j;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                // A return of 0 sets no errno; without this the caller's message would name an
                // older error.
                errno = EIO;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int OpenForAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// Where the last whole line of the file ends: its size when it ends in a line break, else
// just after the last line break (0 when there is none). `size` is the file's size.
off_t WholeLinesEnd(const std::string& path, off_t size) {
    // fd_ is open for writing only, so reading takes a descriptor of its own. Chunks are read from
    // the end backwards: 10000 bytes go as 5904-10000, 1808-5904 and 0-1808, and the search stops
    // at the first line break met.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return size;
    }
    char chunk[4096];
    off_t end = size;
    bool first = true;
    while (end > 0) {
        const off_t start =
            end > static_cast<off_t>(sizeof chunk) ? end - static_cast<off_t>(sizeof chunk) : 0;
        const ssize_t n = ::pread(fd, chunk, static_cast<size_t>(end - start), start);
        if (n != end - start) {
            ::close(fd);
            return size; // unreadable: leave it as it is
        }
        for (ssize_t i = n - 1; i >= 0; --i) {
            if (chunk[i] == '\n') {
                ::close(fd);
                // For the 5 bytes "ab\ncd" the break is at index 2 and the result is 3, so "cd" is
                // the torn rest.
                return first && i == n - 1 ? size : start + i + 1;
            }
            first = false;
        }
        end = start;
    }
    ::close(fd);
    return 0;
}

} // namespace

DesktopAnalytics::DesktopAnalytics(std::string folder, bool enabled)
    : folder_(std::move(folder)), enabled_(enabled)
#if !SKYREACH_ONE_THREAD
      ,
      writer_([this] { WriterLoop(); })
#endif
{
}

DesktopAnalytics::~DesktopAnalytics() {
    {
        std::lock_guard lock(checksMutex_);
        for (BesideThread& t : checks_) {
            t.join(); // a check's completion may still hand lines over
        }
        checks_.clear();
    }
#if SKYREACH_ONE_THREAD
    Drain();
#else
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the writer cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
#endif
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void DesktopAnalytics::CheckAndFixDependenciesAsync(CheckCompletion completion) {
    std::lock_guard lock(checksMutex_);
    // The thread is kept so the destructor can join it, which keeps the captured this valid for as
    // long as a check runs.
    checks_.emplace_back([this, completion = std::move(completion)] {
        if (!enabled_) {
            completion(DependencyStatus::UnavailableDisabled);
            return;
        }
        const int fd = OpenForAppend(FilePath());
        if (fd < 0) {
            Log::Warning("analytics: cannot open " + FilePath() + " for appending (" +
                         std::strerror(errno) + ")");
            completion(DependencyStatus::UnavailablePermission);
            return;
        }
        ::close(fd);
        completion(DependencyStatus::Available);
    });
}

void DesktopAnalytics::LogEvent(std::string_view name) {
    Hand(EventLine(NowText(), name, {}));
}

void DesktopAnalytics::LogEvent(std::string_view name,
                                std::span<const AnalyticsParameter> parameters) {
    Hand(EventLine(NowText(), name, parameters));
}

void DesktopAnalytics::SetUserProperty(std::string_view name, std::string_view value) {
    Hand(UserPropertyLine(NowText(), name, value));
}

void DesktopAnalytics::Flush() {
#if SKYREACH_ONE_THREAD
    Drain();
    return;
#endif
    std::unique_lock lock(mutex_);
    // The target is fixed on entry, so lines handed over later do not prolong the wait: with 12
    // handed and 9 finished it ends at 12.
    const uint64_t target = handed_;
    written_.wait(lock, [&] { return finished_ >= target; });
}

std::string DesktopAnalytics::EventLine(std::string_view time, std::string_view name,
                                        std::span<const AnalyticsParameter> parameters) {
    Json j;
    j["time"] = time;
    j["type"] = "event";
    j["name"] = name;
    j["parameters"] = Json::array();
    for (const AnalyticsParameter& p : parameters) {
        j["parameters"].push_back(ParameterJson(p));
    }
    return Dump(j);
}

std::string DesktopAnalytics::UserPropertyLine(std::string_view time, std::string_view name,
                                               std::string_view value) {
    Json j;
    j["time"] = time;
    j["type"] = "user_property";
    j["name"] = name;
    j["value"] = value;
    return Dump(j);
}

std::string DesktopAnalytics::NowText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[96]; // room for any int the format could meet
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(millis < 0 ? millis + 1000 : millis));
    return buffer;
}

// The caller only queues the line; the writer thread does the disk work.
void DesktopAnalytics::Hand(std::string line) {
    // The line end goes out in the same write as the text, so a missing one at the end of the file
    // marks a torn line.
    line += '\n';
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(line));
        ++handed_;
    }
#if SKYREACH_ONE_THREAD
    // One queued task serves all lines handed over before it runs. The weak pointer lets a task
    // that outlives the service do nothing, as the destructor has drained the queue by then.
    if (!drainQueued_) {
        drainQueued_ = true;
        RunSoon([self = std::weak_ptr<DesktopAnalytics*>(self_)] {
            if (const auto alive = self.lock()) {
                (*alive)->drainQueued_ = false;
                (*alive)->Drain();
            }
        });
    }
#else
    wake_.notify_one();
#endif
}

void DesktopAnalytics::Drain() {
    std::vector<std::string> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
    }
    for (const std::string& line : batch) {
        WriteLine(line);
    }
    std::lock_guard lock(mutex_);
    finished_ += batch.size();
}

void DesktopAnalytics::WriterLoop() {
    std::vector<std::string> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        // Stopping alone is not enough to leave: lines still queued are written first.
        if (pending_.empty() && stopping_) {
            return;
        }
        batch.swap(pending_);
        lock.unlock();
        for (const std::string& line : batch) {
            WriteLine(line);
        }
        const uint64_t count = batch.size();
        // Emptied before the next swap, or the written lines would go back into pending_ and be
        // written twice.
        batch.clear();
        lock.lock();
        // Counted after the writes and with dropped lines included; otherwise Flush could return
        // early, or wait for ever after a failed write.
        finished_ += count;
        written_.notify_all();
    }
}

void DesktopAnalytics::WriteLine(const std::string& line) {
    if (fd_ < 0 && !OpenFile()) {
        return;
    }
    // An empty file takes a line of any length, so an oversized line cannot cause endless
    // rotation. At 1048500 bytes a line of 76 still fits the limit of 1048576; one of 77 rotates.
    if (size_ > 0 && size_ + line.size() > kRotateBytes) {
        Rotate();
        if (fd_ < 0) {
            return;
        }
    }
    // One write per line: a crash can cut only the line being written.
    if (!WriteAll(fd_, line.data(), line.size())) {
        if (!failureLogged_) {
            Log::Error("analytics: could not write " + FilePath() + " (" + std::strerror(errno) +
                       "); lines are dropped until a write succeeds");
            failureLogged_ = true;
        }
        return;
    }
    failureLogged_ = false;
    size_ += line.size();
}

bool DesktopAnalytics::OpenFile() {
    fd_ = OpenForAppend(FilePath());
    if (fd_ < 0) {
        if (!failureLogged_) {
            Log::Error("analytics: could not open " + FilePath() + " (" + std::strerror(errno) +
                       "); lines are dropped until it opens");
            failureLogged_ = true;
        }
        return false;
    }
    struct stat st {};
    size_ = ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    // Needs size_, and must come before the first append, which would otherwise join the torn
    // line.
    CutTornTail();
    return true;
}

// A line cut off by a kill or a full disk is the file's last; the next line must not be
// appended to it, or a torn line would sit in the middle of the file where no reader expects
// one. The torn rest goes, so every line but the one being written stays a whole line.
void DesktopAnalytics::CutTornTail() {
    if (size_ == 0) {
        return;
    }
    const off_t whole = WholeLinesEnd(FilePath(), static_cast<off_t>(size_));
    if (whole == static_cast<off_t>(size_)) {
        return;
    }
    if (::ftruncate(fd_, whole) != 0) {
        Log::Warning("analytics: could not cut the torn last line of " + FilePath() + " (" +
                     std::strerror(errno) + ")");
        return;
    }
    Log::Info("analytics: cut a torn last line of " + std::to_string(size_ - whole) +
              " bytes from " + FilePath());
    size_ = static_cast<uint64_t>(whole);
}

void DesktopAnalytics::Rotate() {
    ::close(fd_);
    // Stays at -1 if the opening below fails, which is how WriteLine knows to drop the line and
    // try again with the next.
    fd_ = -1;
    // rename replaces an older target. If it fails, OpenFile takes up the same full file again,
    // each further line tries the move anew, and the warning is given once in the service's life.
    if (::rename(FilePath().c_str(), OldFilePath().c_str()) != 0 && !rotateWarned_) {
        Log::Warning("analytics: could not move " + FilePath() + " aside (" + std::strerror(errno) +
                     "); it keeps growing");
        rotateWarned_ = true;
    }
    OpenFile();
}

} // namespace platform
