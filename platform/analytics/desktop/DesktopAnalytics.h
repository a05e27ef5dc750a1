#pragma once
// The desktop analytics service: every event and user property becomes one JSON line appended
// to "analytics.jsonl" in the given folder (the data folder), so a player or a developer can
// read what the game reports. Lines are handed to a writer thread, so no caller waits on the
// disk; each line reaches the file in one write, so a process killed mid-burst (or a disk
// filling up) leaves whole lines and at most a cut-off last one, which the next opening of
// the file cuts away. At 1 MiB the file moves to "analytics.jsonl.1" (replacing the older
// one) and a new file starts.
//
//   {"time":"2026-12-25T01:41:17.123Z","type":"event","name":"install_day",
//    "parameters":[{"name":"count","type":"int","value":1}]}
//   {"time":"...","type":"user_property","name":"session_count","value":"1"}
//
// The web build has one thread: there the lines are written from the browser's event loop
// once the frame that handed them over has returned, and the check runs there too.
//
// The dependency check runs on a worker thread: it fails with UnavailableDisabled when the
// service is switched off (--no-analytics), with UnavailablePermission when the file cannot
// be opened for appending, and is Available otherwise.

#include "platform/analytics/Analytics.h"
#include "platform/portable/Beside.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class DesktopAnalytics final : public Analytics {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr const char* kOldFileName = "analytics.jsonl.1";
    static constexpr uint64_t kRotateBytes = 1024 * 1024;

    // `folder` ends with '/' or is empty for the working folder; `enabled` false makes every
    // dependency check fail.
    DesktopAnalytics(std::string folder, bool enabled);
    // Waits for running checks, writes out every line handed over, then stops the writer.
    ~DesktopAnalytics() override;
    DesktopAnalytics(const DesktopAnalytics&) = delete;
    DesktopAnalytics& operator=(const DesktopAnalytics&) = delete;

    void CheckAndFixDependenciesAsync(CheckCompletion completion) override;
    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) override;
    void SetUserProperty(std::string_view name, std::string_view value) override;

    // Returns once every line handed over before the call is in the file (or was dropped by a
    // failed write).
    void Flush();
    std::string FilePath() const { return folder_ + kFileName; }
    std::string OldFilePath() const { return folder_ + kOldFileName; }

    // The JSON lines, without the line end; `time` is an ISO 8601 UTC time.
    static std::string EventLine(std::string_view time, std::string_view name,
                                 std::span<const AnalyticsParameter> parameters);
    static std::string UserPropertyLine(std::string_view time, std::string_view name,
                                        std::string_view value);
    // The current UTC time, to the millisecond: "2026-12-25T01:41:17.123Z".
    static std::string NowText();

private:
    void Hand(std::string line);
    void WriterLoop();
    void Drain(); // one-thread builds: writes what is pending, on the calling thread
    void WriteLine(const std::string& line);
    bool OpenFile();
    void Rotate();
    void CutTornTail();

    const std::string folder_;
    const bool enabled_;

    std::mutex checksMutex_;
    std::vector<BesideThread> checks_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::vector<std::string> pending_;
    uint64_t handed_ = 0;   // lines handed over so far
    uint64_t finished_ = 0; // lines written or dropped so far
    bool stopping_ = false;

    // Writer thread only.
    int fd_ = -1;
    uint64_t size_ = 0;
    bool failureLogged_ = false;
    bool rotateWarned_ = false;

#if SKYREACH_ONE_THREAD
    bool drainQueued_ = false;
    std::shared_ptr<DesktopAnalytics*> self_ = std::make_shared<DesktopAnalytics*>(this);
#else
    std::thread writer_; // last, so it starts once everything above is made
#endif
};

} // namespace platform
