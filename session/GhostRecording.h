#pragma once
// The recording of a daily run: the ship's pose at every fixed step of flight, packed small
// enough that a long run stays a few dozen KiB. Positions are kept in 1/64 units and angles
// in half degrees; each step stores, per channel, only the change of the change (flight is
// smooth, so most are 0): a byte of flags naming the channels that changed, then each change
// as a zig-zag variable-length integer. Quantised values are summed exactly, so the last pose
// is as precise as the first.
//
// Layout: "SRGH", version 1, the date (YYYYMMDD) and the run's score as 32-bit values, the
// step count, the steps, and a 32-bit FNV-1a checksum of everything before it. A recording
// whose checksum, date, count or steps do not add up is refused whole: a ghost is shown as it
// was flown or not at all.
//
// Recording writes into storage reserved once, and playing reads step by step, so neither
// allocates while a run flies.

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct GhostPose {
    glm::vec3 position{0.0f};
    glm::vec3 angles{0.0f}; // Euler angles, degrees
};

class GhostRecording {
public:
    // The largest recording kept; recording stops (the ghost ends there) rather than grow.
    static constexpr size_t kMaxBytes = 64 * 1024;
    static constexpr float kPositionUnit = 1.0f / 64.0f;
    static constexpr float kAngleUnit = 0.5f;

    GhostRecording();

    // Starts an empty recording for the day `dateCode` (YYYYMMDD).
    void Begin(int32_t dateCode);
    // Adds one step; false (and nothing added) once the recording is full.
    bool Add(const GhostPose& pose);
    // The finished bytes with `score` in the header and the checksum at the end. Valid until
    // the next Begin or Add.
    std::string_view Finish(int32_t score);
    int32_t Steps() const { return count_; }

    // Takes a stored recording for playing; false with the reason in `why` when it is not a
    // sound recording of day `dateCode`.
    bool Load(std::string_view bytes, int32_t dateCode, std::string& why);
    // The recording's score (after Load).
    int32_t Score() const { return score_; }
    // Back to the first step.
    void Rewind();
    // The next step's pose; false after the last one.
    bool Next(GhostPose& pose);

private:
    static constexpr int kChannels = 6;
    struct Cursor {
        int64_t value[kChannels] = {};
        int64_t change[kChannels] = {};
    };

    void Clear();
    bool DecodeStep(size_t& at, size_t end, Cursor& cursor) const;

    std::string bytes_;
    Cursor cursor_;
    int32_t count_ = 0;
    int32_t score_ = 0;
    int32_t dateCode_ = 0;
    // Playing: where the next step starts, how many are left, where the steps end.
    size_t readAt_ = 0;
    int32_t readLeft_ = 0;
    size_t stepsEnd_ = 0;
};

// A day as the recording's header keeps it: 2027-01-03 is 20270103.
int32_t GhostDateCode(int year, int month, int day);
