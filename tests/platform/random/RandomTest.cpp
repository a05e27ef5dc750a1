// The random source must give the same numbers for a seed on every build (scenario tests and
// --seed replays depend on it), stay inside inclusive bounds and not favour any value.

#include "platform/random/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace {

using platform::Random;

template <typename Draw> std::vector<int64_t> Draws(int count, Draw draw) {
    std::vector<int64_t> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(draw());
    }
    return values;
}

TEST(Random, MatchesThePublishedGeneratorOutput) {
    // The reference PCG32 demo's first outputs for state 42, stream 54.
    Random random;
    random.Seed(42, 54);
    const std::vector<int64_t> expected = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                           0x83d2f293, 0xbfa4784b, 0xcbed606e};
    EXPECT_EQ(Draws(6, [&] { return random.NextUint32(); }), expected);
}

TEST(Random, RangesAreTheSameOnEveryBuild) {
    // Worked out separately from this code, so a change in range reduction shows up here.
    Random random(2024);
    EXPECT_EQ(Draws(12, [&] { return random.Range(0, 9); }),
              (std::vector<int64_t>{6, 3, 8, 1, 6, 4, 5, 6, 9, 5, 6, 4}));
    random.Seed(2024);
    EXPECT_EQ(Draws(6, [&] { return random.Range(-1000000, 1000000); }),
              (std::vector<int64_t>{363639, -266787, 720098, -769052, 358013, -29516}));
    random.Seed(7);
    EXPECT_EQ(Draws(4, [&] { return random.Range(INT32_MIN, INT32_MAX); }),
              (std::vector<int64_t>{609532355, -332234820, -1718893315, 929459682}));
}

TEST(Random, SameSeedSameSequenceOtherSeedOtherSequence) {
    Random a(99);
    Random b(99);
    Random c(100);
    const auto first = Draws(50, [&] { return a.Range(0, 1000); });
    EXPECT_EQ(Draws(50, [&] { return b.Range(0, 1000); }), first);
    EXPECT_NE(Draws(50, [&] { return c.Range(0, 1000); }), first);
    a.Seed(99);
    EXPECT_EQ(Draws(50, [&] { return a.Range(0, 1000); }), first);
}

TEST(Random, SmallRangesHitEveryValueAndNothingOutside) {
    struct Case {
        int32_t lo;
        int32_t hi;
    };
    const std::vector<Case> cases = {
        {0, 1},
        {0, 2},
        {-3, 3},
        {-1, 0},
        {1, 6},
        {INT32_MAX - 2, INT32_MAX},
        {INT32_MIN, INT32_MIN + 2},
        {5, 5},
    };
    Random random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.lo << ", " << c.hi << "]");
        std::set<int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            const int32_t value = random.Range(c.lo, c.hi);
            ASSERT_GE(value, c.lo);
            ASSERT_LE(value, c.hi);
            seen.insert(value);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(int64_t{c.hi} - c.lo + 1));
    }
}

TEST(Random, ReversedBoundsAreSwapped) {
    Random a(3);
    Random b(3);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.Range(6, 1), b.Range(1, 6));
    }
    EXPECT_EQ(a.Range(-4, -4), -4);
}

TEST(Random, LargeRangesAreNotBiased) {
    // Reducing 2^32 outputs by modulo to a span of 3 * 2^30 would put half of all draws in the
    // lowest third; an unbiased source puts a third there.
    Random random(11);
    // [-2^30, 2^31 - 1] spans 3 * 2^30 values; its lowest third is the negative ones.
    int lowThird = 0;
    const int count = 30000;
    for (int i = 0; i < count; ++i) {
        lowThird += random.Range(-(1 << 30), INT32_MAX) < 0;
    }
    EXPECT_NEAR(static_cast<double>(lowThird) / count, 1.0 / 3.0, 0.02);
}

TEST(Random, SharedSourceIsOneObjectAndCanBeSeeded) {
    Random& shared = Random::Shared();
    EXPECT_EQ(&shared, &Random::Shared());
    shared.Seed(8);
    const auto first = Draws(10, [&] { return shared.Range(0, 99); });
    Random::Shared().Seed(8);
    EXPECT_EQ(Draws(10, [&] { return Random::Shared().Range(0, 99); }), first);
}

} // namespace
