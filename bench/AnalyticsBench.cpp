// What an analytics report costs the thread that sends it on the desktop service: building
// the JSON line and handing it to the writer thread (the caller never touches the disk), set
// against the same lines written out and flushed.

#include "platform/analytics/desktop/DesktopAnalytics.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "skyreach-bench-XXXXXX").string();
        path_ = std::string(mkdtemp(pattern.data())) + "/";
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const std::vector<platform::AnalyticsParameter>& LaunchParameters() {
    static const std::vector<platform::AnalyticsParameter> parameters = {{"count", int64_t{1}},
                                                                         {"day_count", int64_t{1}}};
    return parameters;
}

// The caller's side only: the writer works on in the background.
void BM_AnalyticsEventHandOver(benchmark::State& state) {
    TempFolder folder;
    platform::DesktopAnalytics service(folder.Path(), true);
    for (auto _ : state) {
        service.LogEvent("install_day", LaunchParameters());
    }
    service.Flush();
}
BENCHMARK(BM_AnalyticsEventHandOver);

void BM_AnalyticsUserPropertyHandOver(benchmark::State& state) {
    TempFolder folder;
    platform::DesktopAnalytics service(folder.Path(), true);
    for (auto _ : state) {
        service.SetUserProperty("session_count", "1");
    }
    service.Flush();
}
BENCHMARK(BM_AnalyticsUserPropertyHandOver);

// The same event waited for until it is in the file: what a caller would pay if it wrote
// the line itself.
void BM_AnalyticsEventWrittenAndFlushed(benchmark::State& state) {
    TempFolder folder;
    platform::DesktopAnalytics service(folder.Path(), true);
    for (auto _ : state) {
        service.LogEvent("install_day", LaunchParameters());
        service.Flush();
    }
}
BENCHMARK(BM_AnalyticsEventWrittenAndFlushed);

} // namespace
