// The standard-library stand-ins of the web build's toolchain give the desktop's results:
// float text is the same text, reads back to the same bits, and is refused where the
// standard refuses it.

#include "platform/portable/AtomicSharedPtr.h"
#include "platform/portable/Charconv.h"
#include "platform/scene/FieldTypes.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The result is not null-terminated, so the string is cut at the end pointer the call returns. 64
// bytes leave ample room: the longest shortest-form double is 24 characters, such as
// -2.2250738585072014e-308.
template <class T> std::string StdText(T v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The error check is an EXPECT because ASSERT needs a void function. A failed conversion is
// therefore reported and the text is still built and compared by the caller.
template <class T> std::string PortableText(T v) {
    char buf[64];
    const auto r = platform::portable::ShortestToChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

template <class T> std::vector<T> EdgeValues() {
    using L = std::numeric_limits<T>;
    // These values sit on both sides of the choice of notation. std::to_chars takes the shorter
    // form, and fixed on a tie: 0.0025 (6 characters) beats 2.5e-03 (7), while 1e+07 (5) beats
    // 10000000 (8). L::min() is the smallest positive normal value, so L::lowest() is needed for
    // the negative end.
    std::vector<T> v = {
        T(0),          -T(0),          T(1),        T(-1),    T(0.1),          T(0.5),
        T(1e-5),       T(1e-4),        T(123456),   T(1e7),   T(1e10),         T(1e15),
        T(1e16),       T(1e22),        T(3.14159),  T(100),   T(1234567.0),    T(0.3),
        T(2.5e-3),     L::max(),       L::lowest(), L::min(), L::denorm_min(), L::epsilon(),
        L::infinity(), -L::infinity(), T(65),       T(2.4),   T(0.02),         T(1.0 / 3.0)};
    return v;
}

// Every finite value gives std::to_chars's own text; random bit patterns reach subnormals,
// huge exponents and every digit count.
template <class T, class Bits> void ExpectSameTextAsStandard() {
    for (const T v : EdgeValues<T>()) {
        EXPECT_EQ(PortableText(v), StdText(v)) << StdText(v);
    }
    // The standard fixes this engine's output for a given seed, so a mismatch can be reproduced on
    // another platform.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // bit_cast needs equal sizes, so Bits must be as wide as T; for float the cast keeps the
        // low 32 bits of the draw.
        const T v = std::bit_cast<T>(static_cast<Bits>(random()));
        // The text of a NaN may vary with its sign and payload between standard libraries, so NaNs
        // are left out here. Infinities stay in.
        if (std::isnan(v)) {
            continue;
        }
        // ASSERT stops at the first mismatch instead of reporting thousands. It returns from this
        // helper alone, so a failure for float still lets the double run start.
        ASSERT_EQ(PortableText(v), StdText(v)) << StdText(v);
    }
}

TEST(PortableCharconv, ShortestTextIsTheStandardsForFloatAndDouble) {
    ExpectSameTextAsStandard<float, uint32_t>();
    ExpectSameTextAsStandard<double, uint64_t>();
    EXPECT_EQ(PortableText(std::numeric_limits<float>::quiet_NaN()), "nan");
}

// 1234.5 needs six characters and the buffer holds three. On this error the standard sets the
// returned pointer to the end of the buffer, which callers can rely on here too.
TEST(PortableCharconv, TooSmallABufferIsRefusedAsTheStandardRefusesIt) {
    char buf[3];
    const auto r = platform::portable::ShortestToChars(buf, buf + sizeof buf, 1234.5f);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}

// Reading agrees with std::from_chars on what it takes, where it stops, the error and the
// value, including the texts strtod would take and from_chars does not.
TEST(PortableCharconv, ReadingAcceptsAndRefusesWhatTheStandardDoes) {
    // Some texts are taken in part: "1.5x" stops after three characters, "1e" after one, and
    // "0x10" reads as 0 and stops at the x. 3.4028236e38 lies just past what rounds to the largest
    // float but is an ordinary double.
    const char* texts[] = {"1.5",
                           "-2.25",
                           "0",
                           "-0",
                           ".5",
                           "5.",
                           "1e3",
                           "1E-3",
                           "inf",
                           "-inf",
                           "nan",
                           "infinity",
                           "1.5x",
                           " 1",
                           "+1",
                           "-+1",
                           "0x10",
                           "-0x1p3",
                           "",
                           "-",
                           "e5",
                           "1e",
                           "1e+",
                           "abc",
                           "1e400",
                           "1e-400",
                           "3.4028236e38",
                           "123456789012345678901234567890",
                           "0.1000000000000000055511151231257827"};
    for (const char* t : texts) {
        const std::string text = t;
        const char* first = text.data();
        const char* last = first + text.size();
        // 42 is a marker: a reader that writes its output before finding an error would overwrite
        // it.
        float a = 42.0f;
        float b = 42.0f;
        const auto ra = std::from_chars(first, last, a);
        const auto rb = platform::portable::ReadFromChars(first, last, b);
        EXPECT_EQ(ra.ec, rb.ec) << '"' << text << '"';
        // Out-of-range texts such as 1e400 are still compared here, since from_chars moves past
        // the whole number even when it cannot store it.
        if (ra.ec != std::errc::invalid_argument) {
            EXPECT_EQ(ra.ptr - first, rb.ptr - first) << '"' << text << '"';
        }
        if (ra.ec == std::errc()) {
            // Comparing bits tells -0 from 0, which == would not, and lets a NaN match itself.
            EXPECT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b)) << text;
        } else {
            EXPECT_EQ(b, 42.0f) << "a refused text changed the value: " << text;
        }
        // Double has its own limits and rounding, so the same texts are read again at that width.
        double da = 42.0;
        double db = 42.0;
        const auto rda = std::from_chars(first, last, da);
        const auto rdb = platform::portable::ReadFromChars(first, last, db);
        EXPECT_EQ(rda.ec, rdb.ec) << '"' << text << '"';
        if (rda.ec == std::errc()) {
            EXPECT_EQ(std::bit_cast<uint64_t>(da), std::bit_cast<uint64_t>(db)) << text;
        }
    }
}

// A float written into content (scene and template fields, the script driver's values)
// reads back bit for bit, through the build's own path and through the stand-in.
TEST(PortableCharconv, ContentFloatsRoundTripExactly) {
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        const float v = std::bit_cast<float>(static_cast<uint32_t>(random()));
        // Infinities are skipped along with NaNs, so this covers finite values, including
        // subnormals and -0.
        if (!std::isfinite(v)) {
            continue;
        }
        float back = 0.0f;
        ASSERT_TRUE(platform::ParseFloatText(platform::FormatFloat(v), back));
        ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v));
        const std::string text = PortableText(v);
        float viaStandIn = 0.0f;
        const auto r =
            platform::portable::ReadFromChars(text.data(), text.data() + text.size(), viaStandIn);
        ASSERT_EQ(r.ec, std::errc());
        ASSERT_EQ(std::bit_cast<uint32_t>(viaStandIn), std::bit_cast<uint32_t>(v));
    }
}

// The exchange compares which object is held, not the number inside it. Each call is made once
// without a retry loop, so a spurious failure, which std::atomic's weak form permits, would fail
// this test.
TEST(PortableAtomicSharedPtr, CompareExchangeSwapsOnlyTheExpectedValue) {
    platform::portable::LockedSharedPtr<const int> shared(std::make_shared<const int>(1));
    std::shared_ptr<const int> expected = shared.load();
    auto stale = std::make_shared<const int>(1); // equal value, another object
    EXPECT_FALSE(shared.compare_exchange_weak(stale, std::make_shared<const int>(9)));
    // Equality of shared pointers compares addresses, so this shows that stale now refers to the
    // stored object and not just to another 1.
    EXPECT_EQ(stale, expected) << "a failed exchange gives the current value";
    // The failed attempt left the stored pointer alone, so expected, loaded before it, still
    // matches.
    EXPECT_TRUE(shared.compare_exchange_weak(expected, std::make_shared<const int>(2)));
    EXPECT_EQ(*shared.load(), 2);
    shared.store(std::make_shared<const int>(3));
    EXPECT_EQ(*shared.load(), 3);
}

} // namespace
