/*
 * Packs a flight's poses into bytes and unpacks them one step at a time. Recording goes Begin, Add
 * for each step, then Finish once; playing goes Load, then Next until it returns false, with
 * Rewind to start over. Both directions keep a Cursor of each channel's last value and last
 * change, and their sums must match, since a step stores only how the change differs from the one
 * before. An object either records or plays: Begin and Load each reset the counters and replace
 * the shared bytes.
 */
#include "session/GhostRecording.h"

#include <cmath>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'S', 'R', 'G', 'H'};
constexpr uint8_t kVersion = 1;
// Magic, version, date, score and count: 17 bytes. kScoreAt (9) and kCountAt (13) are sums over
// the same order, so a field that is added or moved needs all three changed.
constexpr size_t kHeaderBytes = 4 + 1 + 4 + 4 + 4;
constexpr size_t kCountAt = 4 + 1 + 4 + 4;
constexpr size_t kScoreAt = 4 + 1 + 4;
constexpr size_t kChecksumBytes = 4;
// A flags byte and six changes of at most ten bytes each.
constexpr size_t kMaxStepBytes = 1 + 6 * 10;
constexpr int kMaxVarintBytes = 10;

uint32_t Fnv1a(std::string_view bytes) {
    uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Lowest byte first whatever the machine's own order, so stored recordings do not depend on it.
// The four bytes must already exist in the string.
void PutU32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xffu);
    }
}

uint32_t GetU32(std::string_view in, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + static_cast<size_t>(i)]))
                 << (8 * i);
    }
    return value;
}

// Whole units nearest to the value: 0.5 at 1/64 gives 32. The range test is negated so that NaN,
// which fails both comparisons, enters the branch too and comes out as the positive edge. The edge
// lies below 2^53, so a double holds it exactly, and the differences taken in Add stay far inside
// int64.
int64_t Quantise(float value, float unit) {
    const double q = std::nearbyint(static_cast<double>(value) / unit);
    // A pose beyond any tunnel's reach (or not a number) is held at the edge, not undefined.
    if (!(q > -4.0e15 && q < 4.0e15)) {
        return q < 0.0 ? -4000000000000000 : 4000000000000000;
    }
    return static_cast<int64_t>(q);
}

// Angles as one turn around zero, so a wrap from 359.5 to 0 degrees is a change of one step.
float SignedDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d <= -180.0f) {
        d += 360.0f;
    }
    return d;
}

} // namespace

int32_t GhostDateCode(int year, int month, int day) {
    return year * 10000 + month * 100 + day;
}

GhostRecording::GhostRecording() {
    bytes_.reserve(kMaxBytes);
}

void GhostRecording::Clear() {
    cursor_ = Cursor{};
    count_ = 0;
    score_ = 0;
    readAt_ = 0;
    readLeft_ = 0;
    stepsEnd_ = 0;
}

void GhostRecording::Begin(int32_t dateCode) {
    Clear();
    dateCode_ = dateCode;
    bytes_.assign(kHeaderBytes, '\0');
    std::memcpy(bytes_.data(), kMagic, sizeof kMagic);
    bytes_[4] = static_cast<char>(kVersion);
    PutU32(bytes_, 5, static_cast<uint32_t>(dateCode));
}

bool GhostRecording::Add(const GhostPose& pose) {
    // Room for the largest step and the checksum is checked before anything is written, so no step
    // is left half stored and Finish can still append. Before the first Begin there is no header,
    // and the step is refused as well.
    if (bytes_.size() < kHeaderBytes ||
        bytes_.size() + kMaxStepBytes + kChecksumBytes > kMaxBytes) {
        return false;
    }
    const int64_t q[kChannels] = {Quantise(pose.position.x, kPositionUnit),
                                  Quantise(pose.position.y, kPositionUnit),
                                  Quantise(pose.position.z, kPositionUnit),
                                  Quantise(SignedDegrees(pose.angles.x), kAngleUnit),
                                  Quantise(SignedDegrees(pose.angles.y), kAngleUnit),
                                  Quantise(SignedDegrees(pose.angles.z), kAngleUnit)};
    const size_t flagsAt = bytes_.size();
    bytes_.push_back('\0');
    uint8_t flags = 0;
    for (int k = 0; k < kChannels; ++k) {
        // At steady speed `second` is 0: x at 1, 2 and 3 quantises to 64, 128 and 192, so each
        // change is 64 and only the first step, coming from 0, stores anything.
        const int64_t change = q[k] - cursor_.value[k];
        const int64_t second = change - cursor_.change[k];
        cursor_.value[k] = q[k];
        cursor_.change[k] = change;
        if (second == 0) {
            continue;
        }
        flags = static_cast<uint8_t>(flags | (1u << k));
        // Zig-zag puts the sign in the lowest bit, so small changes either way stay short: -1
        // becomes 1, one byte; 64 becomes 128, stored as 0x80 0x01, seven bits at a time with the
        // top bit meaning that more follow.
        uint64_t zigzag =
            (static_cast<uint64_t>(second) << 1) ^ static_cast<uint64_t>(second >> 63);
        do {
            uint8_t byte = zigzag & 0x7fu;
            zigzag >>= 7;
            if (zigzag != 0) {
                byte |= 0x80u;
            }
            bytes_.push_back(static_cast<char>(byte));
        } while (zigzag != 0);
    }
    bytes_[flagsAt] = static_cast<char>(flags);
    ++count_;
    return true;
}

std::string_view GhostRecording::Finish(int32_t score) {
    if (bytes_.size() < kHeaderBytes) {
        Begin(dateCode_);
    }
    score_ = score;
    // Score and count go in before the sum is taken, because the checksum covers the header too.
    PutU32(bytes_, kScoreAt, static_cast<uint32_t>(score));
    PutU32(bytes_, kCountAt, static_cast<uint32_t>(count_));
    const uint32_t sum = Fnv1a(bytes_);
    const size_t at = bytes_.size();
    bytes_.append(kChecksumBytes, '\0');
    PutU32(bytes_, at, sum);
    return bytes_;
}

bool GhostRecording::Load(std::string_view bytes, int32_t dateCode, std::string& why) {
    Clear();
    bytes_.clear();
    if (bytes.size() < kHeaderBytes + kChecksumBytes || bytes.size() > kMaxBytes) {
        why = "its size is " + std::to_string(bytes.size()) + " bytes";
        return false;
    }
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
        static_cast<uint8_t>(bytes[4]) != kVersion) {
        why = "it is not a recording of this game";
        return false;
    }
    const size_t end = bytes.size() - kChecksumBytes;
    if (Fnv1a(bytes.substr(0, end)) != GetU32(bytes, end)) {
        why = "its checksum does not match";
        return false;
    }
    if (static_cast<int32_t>(GetU32(bytes, 5)) != dateCode) {
        why = "it is of another day";
        return false;
    }
    const uint32_t count = GetU32(bytes, kCountAt);
    // Every step takes at least its flags byte.
    if (count > end - kHeaderBytes) {
        why = "it claims " + std::to_string(count) + " steps";
        return false;
    }
    bytes_.assign(bytes.data(), bytes.size());
    size_t at = kHeaderBytes;
    // Each step is decoded once here with a separate cursor, so Next does not meet a broken step
    // in mid-flight. DecodeStep reads bytes_, which is why the copy is made first and cleared
    // again on failure.
    Cursor check;
    for (uint32_t i = 0; i < count; ++i) {
        if (!DecodeStep(at, end, check)) {
            why = "step " + std::to_string(i) + " is cut short";
            bytes_.clear();
            return false;
        }
    }
    if (at != end) {
        why = "it has bytes after its last step";
        bytes_.clear();
        return false;
    }
    count_ = static_cast<int32_t>(count);
    score_ = static_cast<int32_t>(GetU32(bytes, kScoreAt));
    dateCode_ = dateCode;
    stepsEnd_ = end;
    Rewind();
    return true;
}

void GhostRecording::Rewind() {
    cursor_ = Cursor{};
    readAt_ = kHeaderBytes;
    // Only a successful Load sets stepsEnd_, so an object that is recording has nothing to play.
    readLeft_ = stepsEnd_ > 0 ? count_ : 0;
}

bool GhostRecording::Next(GhostPose& pose) {
    if (readLeft_ <= 0 || !DecodeStep(readAt_, stepsEnd_, cursor_)) {
        return false;
    }
    --readLeft_;
    const int64_t* v = cursor_.value;
    pose.position = glm::vec3(static_cast<float>(static_cast<double>(v[0]) * kPositionUnit),
                              static_cast<float>(static_cast<double>(v[1]) * kPositionUnit),
                              static_cast<float>(static_cast<double>(v[2]) * kPositionUnit));
    pose.angles = glm::vec3(static_cast<float>(static_cast<double>(v[3]) * kAngleUnit),
                            static_cast<float>(static_cast<double>(v[4]) * kAngleUnit),
                            static_cast<float>(static_cast<double>(v[5]) * kAngleUnit));
    return true;
}

bool GhostRecording::DecodeStep(size_t& at, size_t end, Cursor& cursor) const {
    if (at >= end) {
        return false;
    }
    const auto flags = static_cast<uint8_t>(bytes_[at++]);
    if ((flags >> kChannels) != 0) {
        return false;
    }
    for (int k = 0; k < kChannels; ++k) {
        // A clear flag leaves this at 0, yet the channel still moves by its last change: value 64
        // with change 64 goes on to 128.
        int64_t second = 0;
        if ((flags & (1u << k)) != 0) {
            uint64_t zigzag = 0;
            int shift = 0;
            bool more = true;
            for (int n = 0; more; ++n) {
                if (at >= end || n == kMaxVarintBytes) {
                    return false;
                }
                const auto byte = static_cast<uint8_t>(bytes_[at++]);
                zigzag |= static_cast<uint64_t>(byte & 0x7fu) << shift;
                shift += 7;
                more = (byte & 0x80u) != 0;
            }
            // Undoes the zig-zag: 0, 1, 2, 3 give 0, -1, 1, -2.
            second = static_cast<int64_t>(zigzag >> 1) ^ -static_cast<int64_t>(zigzag & 1u);
        }
        // Wrapping sums: damaged-but-checksummed input cannot make this undefined.
        cursor.change[k] = static_cast<int64_t>(static_cast<uint64_t>(cursor.change[k]) +
                                                static_cast<uint64_t>(second));
        cursor.value[k] = static_cast<int64_t>(static_cast<uint64_t>(cursor.value[k]) +
                                               static_cast<uint64_t>(cursor.change[k]));
    }
    return true;
}
