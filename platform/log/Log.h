#pragma once
// The debug log: normal, warning and error lines. Every line goes to standard error and,
// once a file is opened, to the log file in the data folder. Tests capture lines with
// LogCapture instead of reading standard error.

#include <cstdint>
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
    // On a thread that holds its lines the opening is held with them (and true returned).
    // The file never grows past kRotateBytes: when full (at opening or by a line) it moves
    // to path + kOldSuffix, replacing the older one, and a new file starts.
    static bool OpenFile(const std::string& path);
    static constexpr uint64_t kRotateBytes = 1024 * 1024;
    static constexpr const char* kOldSuffix = ".1";
    static void CloseFile();
    // Standard error output can be silenced, e.g. by the script driver's quiet mode.
    static void SetEchoToStderr(bool echo);
};

// Keeps back the lines one thread writes, and its opening of the log file, from Start to
// Stop on that thread; Release writes them afterwards, in order, as if they were written
// then. Start-up work that runs on a second thread beside the window's opening holds its
// lines so the log reads as if the steps ran one after the other; lines never released are
// dropped with the hold.
class LogHold {
public:
    LogHold() = default;
    ~LogHold();
    LogHold(const LogHold&) = delete;
    LogHold& operator=(const LogHold&) = delete;

    // Holds the calling thread's lines from now on, until Stop on the same thread.
    void Start();
    void Stop();
    // Writes what was held and empties the hold. Call it once the holding thread has
    // stopped (it has been joined): the held lines are that thread's until then.
    void Release();

private:
    friend class Log;
    struct Entry {
        bool openFile = false; // else a line
        LogLevel level = LogLevel::Normal;
        std::string text; // the line, or the file's path
    };
    std::vector<Entry> entries_;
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
