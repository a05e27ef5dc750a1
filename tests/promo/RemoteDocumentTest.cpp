// The document reader on its own: where it cuts, what it trims, which words and numbers it
// takes, and where it stops.

#include "promo/RemoteDocument.h"

#include <gtest/gtest.h>

namespace {

TEST(RemoteDocument, CutsAtEveryCommaOnly) {
    // Cutting does not trim, so the tab and newline stay inside the third field, and the comma at
    // the end opens a fourth, empty one.
    EXPECT_EQ(promo::SplitFields("a,,b\tc\n,"), (std::vector<std::string>{"a", "", "b\tc\n", ""}));
    // Empty text gives one empty field, not an empty list.
    EXPECT_EQ(promo::SplitFields(""), (std::vector<std::string>{""}));
    EXPECT_EQ(promo::TrimField(" \t\r\n x y \n"), "x y");
}

TEST(RemoteDocument, TakesOnlyTrueFalseAnd32BitWholeNumbers) {
    struct Case {
        const char* text;
        std::optional<bool> word;
        std::optional<int32_t> number;
    };
    // Case does not matter for the words, and 1 is a number but not a flag. One leading plus is
    // allowed, two signs are not. -2147483648 is the lowest value that fits, while 2147483648 is
    // one too many.
    const Case cases[] = {
        {"true", true, std::nullopt},   {"FALSE", false, std::nullopt},
        {"True", true, std::nullopt},   {"1", std::nullopt, 1},
        {"yes", std::nullopt, std::nullopt}, {"-2147483648", std::nullopt, INT32_MIN},
        {"+7", std::nullopt, 7},        {"2147483648", std::nullopt, std::nullopt},
        {"2.0", std::nullopt, std::nullopt}, {"+-1", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt}, {"0x10", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(promo::ParseBoolWord(c.text), c.word) << c.text;
        EXPECT_EQ(promo::ParseInt32(c.text), c.number) << c.text;
    }
}

TEST(RemoteDocument, StopsAtTheFirstFieldItCannotRead) {
    const promo::PromoDocument four = promo::ReadPromoDocument("img, store ,other,name");
    EXPECT_EQ(four.applinkURLAndroid, "store");
    EXPECT_EQ(four.marketingAppName, "name");
    EXPECT_FALSE(four.marketingFlag);
    // Fields are numbered from 0, so field 4 is the fifth. The fields before it keep their values.
    EXPECT_EQ(four.problem, "field 4 is missing (4 fields)");

    // "two" is no number, so reading stops at field 4 with the count unset, though the flag before
    // it is kept.
    const promo::VersionDocument word = promo::ReadVersionDocument("m,1.0.7,,true,two,extra");
    EXPECT_EQ(word.versionCode, "1.0.7");
    EXPECT_EQ(word.isForceUpdate, true);
    EXPECT_FALSE(word.adsCount);
    EXPECT_FALSE(word.Complete());

    // The third field is skipped whatever it holds, and a negative count is accepted.
    const promo::VersionDocument full = promo::ReadVersionDocument("m , 1.0.7 ,ignored, False , -3 ");
    EXPECT_TRUE(full.Complete()) << full.problem;
    EXPECT_EQ(full.versionMSG, "m");
    EXPECT_EQ(full.isForceUpdate, false);
    EXPECT_EQ(full.adsCount, -3);
}

} // namespace
