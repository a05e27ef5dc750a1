#pragma once
// The game's random source: uniform integers over an inclusive range. The generator is PCG32
// (64-bit state, 32-bit output) with unbiased range reduction done in plain integer
// arithmetic, so one seed gives the same numbers with every compiler, standard library and
// platform; scenario tests and the script driver's --seed rely on that. No allocation.

#include <cstdint>

namespace platform {

class Random {
public:
    // Seeded with 0: a default-made source is deterministic too.
    Random();
    explicit Random(uint64_t seed);

    // Restarts the sequence; equal seeds give equal sequences.
    void Seed(uint64_t seed);
    // Restarts the sequence on one of 2^63 independent streams; Seed(seed) uses stream
    // kDefaultStream.
    void Seed(uint64_t seed, uint64_t stream);

    // A uniform value in [lo, hi], both ends included. Reversed bounds are swapped, so the
    // result always lies between the two numbers given. Range(x, x) is x.
    int32_t Range(int32_t lo, int32_t hi);
    // The next raw 32-bit output.
    uint32_t NextUint32();

    // The one source the game draws from; seeded from the clock at first use, app/ reseeds it
    // with --seed.
    static Random& Shared();

    static constexpr uint64_t kDefaultStream = 54;

private:
    // A uniform value in [0, bound), bound > 0, without modulo bias.
    uint32_t Below(uint32_t bound);

    uint64_t state_ = 0;
    uint64_t increment_ = 0;
};

} // namespace platform
