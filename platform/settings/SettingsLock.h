#pragma once
// One game per settings file. Each game keeps what it read at start and writes its counters
// and bests from there, so two games on one file would undo each other's progress; the
// second one is turned away instead. The lock is an advisory lock on "<path>.lock" beside
// the file (not on the database itself, which SQLite locks in its own way and which may be
// renamed aside when damaged). The system drops it when the process ends, however it ends,
// so a crashed game never leaves the file locked.

#include <string>

namespace platform {

class SettingsLock {
public:
    enum class State {
        Held,        // this process holds the file
        HeldByOther, // another process holds it: this one must not use the file
        Unlockable,  // no lock can be made (a read-only folder): the file is used unlocked
    };

    // Tries once, without waiting. ":memory:" is never locked and reads as Held.
    explicit SettingsLock(const std::string& settingsPath);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    State state() const { return state_; }
    const std::string& Reason() const { return reason_; }

private:
    int fd_ = -1;
    State state_ = State::Held;
    std::string reason_;
};

} // namespace platform
