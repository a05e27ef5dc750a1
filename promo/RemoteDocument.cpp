/*
 * Turns the body of each remote document into typed fields, plus a reason when reading stops
 * early. Both readers cut the body with SplitFields, keep the pieces in the result, and then take
 * fields in order through small helpers that trim, convert and store one field each. A helper that
 * fails writes the problem text and returns false, which ends the chain, so later fields stay
 * unset. Bad input is reported through that text and empty optionals.
 */
#include "promo/RemoteDocument.h"

#include <charconv>

namespace promo {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Only `a` is folded to lower case, and only its ASCII letters, so `b` must already be lower case:
// comparing "TRUE" with "TRUE" gives false.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != b[i]) {
            return false;
        }
    }
    return true;
}

// A short, printable copy of a field for a log line.
std::string Quote(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string out = "\"";
    for (char c : text.substr(0, kShown)) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would turn into question marks.
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }
    if (text.size() > kShown) {
        out += "...";
    }
    return out + "\"";
}

// Field `index` trimmed, or the reason it is missing.
std::optional<std::string_view> FieldAt(const std::vector<std::string>& fields, std::size_t index,
                                        std::string& problem) {
    if (index >= fields.size()) {
        problem = "field " + std::to_string(index) + " is missing (" +
                  std::to_string(fields.size()) + " fields)";
        return std::nullopt;
    }
    // The view points into the string held by `fields`, so it is valid only while that vector is
    // left unchanged.
    return TrimField(fields[index]);
}

// An empty field counts as read and is stored as an empty string; `store` is not called when the
// field is missing.
template <class F>
bool ReadText(const std::vector<std::string>& fields, std::size_t index, std::string& problem,
              F&& store) {
    const std::optional<std::string_view> field = FieldAt(fields, index, problem);
    if (!field) {
        return false;
    }
    store(std::string(*field));
    return true;
}

bool ReadBool(const std::vector<std::string>& fields, std::size_t index, std::string& problem,
              std::optional<bool>& out) {
    const std::optional<std::string_view> field = FieldAt(fields, index, problem);
    if (!field) {
        return false;
    }
    out = ParseBoolWord(*field);
    if (!out) {
        problem = "field " + std::to_string(index) + " is " + Quote(*field) + ", not true or false";
        return false;
    }
    return true;
}

// Field 1, the current version: an empty one (a sheet of blank cells) names no version, and
// comparing with it would ask every player to update, as a mandatory update even.
bool ReadVersion(const std::vector<std::string>& fields, std::string& problem,
                 std::optional<std::string>& out) {
    const std::optional<std::string_view> field = FieldAt(fields, 1, problem);
    if (!field) {
        return false;
    }
    if (field->empty()) {
        problem = "field 1 is empty, not a version";
        return false;
    }
    out = std::string(*field);
    return true;
}

} // namespace

// The result has at least one entry: an empty body gives one empty field, and "a,,b," gives "a",
// "", "b", "".
std::vector<std::string> SplitFields(std::string_view body) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = body.find(',', start);
        if (comma == std::string_view::npos) {
            fields.emplace_back(body.substr(start));
            return fields;
        }
        fields.emplace_back(body.substr(start, comma - start));
        // After a trailing comma `start` equals the body's size, which find and substr both
        // accept, so the last field comes out empty.
        start = comma + 1;
    }
}

std::string_view TrimField(std::string_view field) {
    while (!field.empty() && IsSpace(field.front())) {
        field.remove_prefix(1);
    }
    while (!field.empty() && IsSpace(field.back())) {
        field.remove_suffix(1);
    }
    return field;
}

std::optional<bool> ParseBoolWord(std::string_view word) {
    if (EqualsIgnoringCase(word, "true")) {
        return true;
    }
    if (EqualsIgnoringCase(word, "false")) {
        return false;
    }
    return std::nullopt;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
    // from_chars takes a leading minus but no plus, so the plus is removed here. The second check
    // rejects "+-5", which would otherwise read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses leftovers, as in "12abc" or "2.5"; the error check refuses 2147483648,
    // one past the largest value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The && chain stops at the first failure: "a,b" fills the first two values and leaves the problem
// "field 2 is missing (2 fields)".
PromoDocument ReadPromoDocument(std::string_view body) {
    PromoDocument doc;
    doc.fields = SplitFields(body);
    const auto& f = doc.fields;
    std::string& p = doc.problem;
    (void)(ReadText(f, 0, p, [&](std::string v) { doc.texturelinkURL = std::move(v); }) &&
           ReadText(f, 1, p, [&](std::string v) { doc.applinkURLAndroid = std::move(v); }) &&
           ReadText(f, 2, p, [&](std::string v) { doc.applinkURLIOS = std::move(v); }) &&
           ReadText(f, 3, p, [&](std::string v) { doc.marketingAppName = std::move(v); }) &&
           ReadBool(f, 4, p, doc.marketingFlag));
    return doc;
}

VersionDocument ReadVersionDocument(std::string_view body) {
    VersionDocument doc;
    doc.fields = SplitFields(body);
    const auto& f = doc.fields;
    std::string& p = doc.problem;
    // "Hi,1.2,x,TRUE,3" gives message "Hi", version "1.2", a forced update and count 3. The
    // skipped field still holds its place in the numbering.
    const bool textRead =
        ReadText(f, 0, p, [&](std::string v) { doc.versionMSG = std::move(v); }) &&
        ReadVersion(f, p, doc.versionCode) && ReadBool(f, 3, p, doc.isForceUpdate);
    if (!textRead) {
        return doc;
    }
    const std::optional<std::string_view> count = FieldAt(f, 4, p);
    if (!count) {
        return doc;
    }
    doc.adsCount = ParseInt32(*count);
    if (!doc.adsCount) {
        p = "field 4 is " + Quote(*count) + ", not a whole number that fits in 32 bits";
    }
    return doc;
}

} // namespace promo
