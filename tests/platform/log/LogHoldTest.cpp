// Lines held by a thread: kept back while it works, written in order on release, dropped
// with a hold that is never released.

#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace {

// Checks what becomes of log lines written by a thread between a hold's Start and Stop. A worker
// thread starts the hold, logs and stops it. The main thread joins the worker, then reads a
// LogCapture, which sees lines only once they are let through. Texts cuts the captured lines down
// to their text, so that content and order are compared together.
std::vector<std::string> Texts(const platform::LogCapture& capture) {
    std::vector<std::string> texts;
    for (const auto& line : capture.Lines()) {
        texts.push_back(line.text);
    }
    return texts;
}

TEST(LogHold, KeepsAThreadsLinesAndItsFileUntilReleased) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("skyreach-loghold-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "held.log";
    platform::LogCapture capture;
    platform::Log::SetEchoToStderr(false);
    platform::LogHold hold;
    std::thread worker([&] {
        hold.Start();
        platform::Log::OpenFile(file.string());
        platform::Log::Info("first held");
        platform::Log::Warning("second held");
        hold.Stop();
        // Stop ends the holding for this thread but writes nothing out, so this line is captured
        // ahead of the two held before it.
        platform::Log::Info("after the hold");
    });
    worker.join();
    platform::Log::Info("main");
    EXPECT_EQ(Texts(capture), (std::vector<std::string>{"after the hold", "main"}));
    EXPECT_FALSE(std::filesystem::exists(file)) << "the file opens when released";

    hold.Release();
    EXPECT_EQ(Texts(capture), (std::vector<std::string>{"after the hold", "main", "first held",
                                                        "second held"}));
    EXPECT_EQ(capture.Lines().back().level, platform::LogLevel::Warning);
    platform::Log::Info("then");
    platform::Log::CloseFile();
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "after the hold" and "main" are not in the file, because they were logged before the held
    // opening took effect.
    EXPECT_EQ(text, "first held\nwarning: second held\nthen\n");

    hold.Release();
    // Two held lines, "after the hold", "main" and "then" make five; a second Release adds none.
    EXPECT_EQ(capture.Lines().size(), 5u) << "released once";
    platform::Log::SetEchoToStderr(true);
    std::filesystem::remove_all(dir);
}

TEST(LogHold, ALineNeverReleasedIsDropped) {
    platform::LogCapture capture;
    {
        platform::LogHold hold;
        std::thread worker([&] {
            hold.Start();
            platform::Log::Error("never shown");
            hold.Stop();
        });
        worker.join();
    }
    platform::Log::Info("shown");
    EXPECT_EQ(Texts(capture), (std::vector<std::string>{"shown"}));
}

} // namespace
