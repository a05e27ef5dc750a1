#pragma once
// The script driver: runs the real game headless, one command a line, and prints one line
// per query. Lines that fail (an unknown command, a name that does not resolve, a bad value)
// print one "error: ..." line naming what failed; the driver goes on with the next line and
// the run ends with a non-zero status.
//
//   frames N | seconds S | call OBJECT COMPONENT OPERATION [INT]
//   get OBJECT COMPONENT FIELD | set OBJECT COMPONENT FIELD VALUE
//   static CLASS.FIELD [VALUE] | pos OBJECT | setpos OBJECT X Y Z
//   pref get KEY | pref set KEY int|string VALUE | count NAME | timescale [V] | log
//   sounds       (what was played, paused, resumed and stopped since the last "sounds")
//   draws        (what the last frame drew: draw calls, cameras, items and culled items)
//   screenshot FILE   (windowed runs: draws a frame and saves it as a PNG)
//   focus lost|gained (the window loses or regains the focus, as when the player switches away)
//   touch X Y | release | key down|up NAME      (app/InputCommands.h)
//
// Names with spaces go in double quotes. Blank lines and lines starting with # are skipped.

#include "app/Runtime.h"
#include "platform/log/Log.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ScriptDriver {
public:
    // Splits a line into words; quoted words keep their spaces. `rest[i]` is the text of the
    // line from word i on, for values that may hold spaces.
    struct Line {
        std::vector<std::string> words;
        std::vector<std::string_view> rest;
    };
    // A command returns false after writing its error line.
    using Command = std::function<bool(const Line& line)>;

    ScriptDriver(Runtime& runtime, std::ostream& out);

    // Other parts of the game (input, fake partners) add their own commands.
    void AddCommand(std::string name, Command command);
    // Runs one line; false when it failed.
    bool RunLine(std::string_view text);
    // Runs every line; returns the number of lines that failed.
    int Run(std::istream& in);

    // A bound on the frames this driver runs in all (none by default); a command that would
    // go past it fails and runs nothing. The fuzzer keeps each of its scripts short with it.
    void SetFrameBudget(long frames) { frameBudget_ = frames; }

    // Writes "error: TEXT" and returns false, for commands.
    bool Fail(const std::string& text);
    void Print(const std::string& text);

private:
    bool ParseLine(std::string_view text, Line& line);
    void AddCoreCommands();
    platform::GameObject* Object(const std::string& name);
    platform::Component* ComponentOf(const std::string& object, const std::string& type);
    // Runs that many frames when the budget allows; else writes the error line.
    bool RunFrames(int frames);

    Runtime& runtime_;
    std::ostream& out_;
    std::map<std::string, Command, std::less<>> commands_;
    platform::LogCapture log_;
    size_t logShown_ = 0;
    size_t soundsShown_ = 0;
    std::string storage_;
    long frameBudget_ = -1; // -1: no bound
};
