#include "platform/random/Random.h"

#include <chrono>
#include <utility>

namespace platform {
namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;

// Spreads clock bits over the whole seed so launches a moment apart differ in every bit.
uint64_t SplitMix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

uint64_t ClockSeed() {
    const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    const auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
    return SplitMix64(static_cast<uint64_t>(wall) ^ SplitMix64(static_cast<uint64_t>(steady)));
}

} // namespace

Random::Random() {
    Seed(0);
}

Random::Random(uint64_t seed) {
    Seed(seed);
}

void Random::Seed(uint64_t seed) {
    Seed(seed, kDefaultStream);
}

// The reference PCG32 seeding, so outputs can be checked against its published values.
void Random::Seed(uint64_t seed, uint64_t stream) {
    state_ = 0;
    increment_ = (stream << 1) | 1;
    NextUint32();
    state_ += seed;
    NextUint32();
}

uint32_t Random::NextUint32() {
    const uint64_t old = state_;
    state_ = old * kMultiplier + increment_;
    const auto xorShifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<uint32_t>(old >> 59);
    return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

// Lemire's multiply-and-reject: the low word decides rejection, so only the 2^32 mod bound
// outputs that would favour some values are drawn again.
uint32_t Random::Below(uint32_t bound) {
    uint64_t product = static_cast<uint64_t>(NextUint32()) * bound;
    auto low = static_cast<uint32_t>(product);
    if (low < bound) {
        const uint32_t threshold = (0U - bound) % bound;
        while (low < threshold) {
            product = static_cast<uint64_t>(NextUint32()) * bound;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<uint32_t>(product >> 32);
}

int32_t Random::Range(int32_t lo, int32_t hi) {
    if (lo > hi) {
        std::swap(lo, hi);
    }
    // The span is computed in unsigned arithmetic, where INT32_MIN..INT32_MAX wraps to 0,
    // meaning every 32-bit value is allowed.
    const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1U;
    const uint32_t offset = span == 0 ? NextUint32() : Below(span);
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + offset);
}

Random& Random::Shared() {
    static Random shared(ClockSeed());
    return shared;
}

} // namespace platform
