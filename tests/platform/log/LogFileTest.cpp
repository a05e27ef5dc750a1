// The log file in the data folder stays bounded over any number of launches: it moves aside
// once it holds 1 MiB, at opening or in the middle of a run, keeping one older file.

#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::Log;

// Writes through the static Log into a folder of this process and compares the bytes of the
// current and the older file. Log is shared by the whole test program, so the fixture silences its
// echo, and at the end closes the file before removing the folder and turns the echo back on.
class LogFile : public ::testing::Test {
protected:
    LogFile() {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        Log::SetEchoToStderr(false);
    }
    ~LogFile() override {
        Log::CloseFile();
        Log::SetEchoToStderr(true);
        fs::remove_all(folder_);
    }
    static std::string Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    size_t Files() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {}));
    }

    fs::path folder_ = fs::temp_directory_path() / ("skyreach-log-" + std::to_string(::getpid()));
    fs::path path_ = folder_ / "skyreach.log";
    fs::path old_ = folder_ / ("skyreach.log" + std::string(Log::kOldSuffix));
};

TEST_F(LogFile, ALogFullFromEarlierLaunchesMovesAsideWhenOpened) {
    // The file holds exactly the limit, so reaching it already counts as full.
    const std::string earlier(Log::kRotateBytes, 'e');
    std::ofstream(path_, std::ios::binary) << earlier;
    std::ofstream(old_, std::ios::binary) << "oldest";
    ASSERT_TRUE(Log::OpenFile(path_.string()));
    Log::Info("this launch");
    Log::CloseFile();
    EXPECT_EQ(Bytes(old_), earlier) << "the previous file replaces the oldest";
    EXPECT_EQ(Bytes(path_), "this launch\n");
    EXPECT_EQ(Files(), 2u);

    // Below the limit, a later launch appends.
    ASSERT_TRUE(Log::OpenFile(path_.string()));
    Log::Warning("next launch");
    Log::CloseFile();
    EXPECT_EQ(Bytes(path_), "this launch\nwarning: next launch\n");
}

TEST_F(LogFile, ALongRunNeverGrowsTheFilePastTheLimit) {
    ASSERT_TRUE(Log::OpenFile(path_.string()));
    const std::string line(1000, 'x');
    // Each line takes 1001 bytes with its newline, so 1 MiB holds 1047 whole lines.
    const size_t perFile = Log::kRotateBytes / (line.size() + 1);
    // Two full files and five lines are written; the first full file is dropped when the second
    // moves aside.
    for (size_t i = 0; i < 2 * perFile + 5; ++i) {
        Log::Info(line);
        // Checked after each line: the file has to move aside before the line that would pass the
        // limit, not after it.
        ASSERT_LE(fs::file_size(path_), Log::kRotateBytes) << "line " << i;
    }
    Log::CloseFile();
    EXPECT_EQ(Bytes(old_).size(), perFile * (line.size() + 1));
    EXPECT_EQ(Bytes(path_).size(), 5 * (line.size() + 1));
    EXPECT_EQ(Files(), 2u);
}

} // namespace
