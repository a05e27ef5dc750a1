#pragma once
// The debug log: normal, warning and error lines. Every line goes to standard error and,
// once a file is opened, to the log file in the data folder. Tests capture lines with
// LogCapture instead of reading standard error.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Normal, Warning, Error };

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Normal, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Opens (appending) the log file; lines written before stay on standard error only.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    // Standard error output can be silenced, e.g. by the script driver's quiet mode.
    static void SetEchoToStderr(bool echo);
};

// While alive, records every line written (in every thread) in addition to the normal output.
// Captures nest: the innermost one records.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    // True when some line of that level contains the text.
    bool Contains(std::string_view text, LogLevel level) const;
    bool Contains(std::string_view text) const;
    void Clear();

private:
    friend class Log;
    LogCapture* outer_;
    std::vector<Line> lines_;
};

} // namespace platform
