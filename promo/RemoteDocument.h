#pragma once
// The two remote documents as text: cut at every comma (tabs and line breaks are not
// separators, empty fields count), each used field trimmed of white space at both ends, read
// in order, and read no further than the first field that is missing or not of its form.
// Pure functions of the body, so they can be checked on any input without a network.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace promo {

std::vector<std::string> SplitFields(std::string_view body);
// Spaces, tabs, line breaks, vertical tabs and form feeds off both ends.
std::string_view TrimField(std::string_view field);
// "true" or "false" in any letter case; nothing else.
std::optional<bool> ParseBoolWord(std::string_view word);
// An optionally signed decimal that fits in 32 bits; nothing else (no spaces inside, no
// fraction, no hexadecimal).
std::optional<int32_t> ParseInt32(std::string_view text);

// The cross-promotion document. Fields read before the first problem keep their values.
struct PromoDocument {
    std::vector<std::string> fields;
    std::optional<std::string> texturelinkURL;    // field 0
    std::optional<std::string> applinkURLAndroid; // field 1
    std::optional<std::string> applinkURLIOS;     // field 2
    std::optional<std::string> marketingAppName;  // field 3
    std::optional<bool> marketingFlag;            // field 4
    std::string problem; // why reading stopped; empty when all five were read
    bool Complete() const { return problem.empty(); }
};
PromoDocument ReadPromoDocument(std::string_view body);

// The version document; field 2 is not read.
struct VersionDocument {
    std::vector<std::string> fields;
    std::optional<std::string> versionMSG;  // field 0
    std::optional<std::string> versionCode; // field 1
    std::optional<bool> isForceUpdate;      // field 3
    std::optional<int32_t> adsCount;        // field 4
    std::string problem;
    bool Complete() const { return problem.empty(); }
};
VersionDocument ReadVersionDocument(std::string_view body);

} // namespace promo
