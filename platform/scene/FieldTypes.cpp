/*
 * Turns field values into text and reads them back from text or from parsed data, for booleans,
 * numbers, strings, vectors, colours, enums, templates and scene objects. The readers return false
 * and put a message in `e` when the input does not fit, and leave `e` alone on success. Data
 * readers check the value's kind and then either take it directly or hand over to the text reader
 * of the same type, so both inputs share one set of rules. Names of templates and objects are
 * looked up through the RefResolver that the caller passes in. The small parsing helpers near the
 * top carry the trimming, range and finiteness checks the rest relies on.
 */
#include "platform/scene/FieldTypes.h"
#include "platform/portable/Charconv.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Template.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace platform {

// Returns a view into the caller's characters, not a copy, so the result lives only as long as
// they do. Blank input gives an empty view.
std::string_view TrimText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Quotes a value for an error message. Past 200 bytes the text is cut and "..." added, so one huge
// value cannot flood the message.
std::string QuoteText(std::string_view text) {
    constexpr size_t kMaxQuoted = 200;
    if (text.size() <= kMaxQuoted) {
        return "\"" + std::string(text) + "\"";
    }
    return "\"" + std::string(text.substr(0, kMaxQuoted)) + "...\"";
}

std::string FormatFloat(float v) {
    char buf[32];
    auto result = FloatToChars(buf, buf + sizeof buf, v);
    // The length comes from result.ptr, as the buffer is not treated as a terminated string.
    return std::string(buf, result.ptr);
}

// Accepts a number only if it fills the whole trimmed text, so "1.5x" fails. `out` is written only
// on success, which lets callers pass a field directly.
bool ParseFloatText(std::string_view text, float& out) {
    text = TrimText(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    float v = 0.0f;
    auto [ptr, ec] = FloatFromChars(text.data(), text.data() + text.size(), v);
    // "inf" and "nan" parse, but no field, position or tuning value means them.
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() ||
        !std::isfinite(v)) {
        return false;
    }
    out = v;
    return true;
}

bool ParseIntText(std::string_view text, int64_t& out) {
    text = TrimText(text);
    // std::from_chars does not accept a leading plus, so it is dropped first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Comparing ptr with the end rejects leftovers: "12.5" stops at the dot and fails. A number
    // too big for 64 bits fails through ec.
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) {
        return false;
    }
    out = v;
    return true;
}

// `t` must not be null.
const std::string& TemplateName(const Template* t) {
    return t->name;
}

// A component answers with the name of the object that owns it, so it must already be attached to
// one. Null and any other kind of Object give "null".
std::string ObjectNameOf(const Object* object) {
    if (object == nullptr) {
        return "null";
    }
    if (const auto* go = dynamic_cast<const GameObject*>(object)) {
        return go->Name();
    }
    if (const auto* c = dynamic_cast<const Component*>(object)) {
        return c->gameObject().Name();
    }
    return "null";
}

// Exact, case-sensitive match; null if there is none.
const EnumDesc::Entry* EnumDesc::ByName(std::string_view n) const {
    for (const Entry& e : entries) {
        if (e.name == n) {
            return &e;
        }
    }
    return nullptr;
}

// When several entries share a value the first one wins, so that is the name EnumFormat writes.
const EnumDesc::Entry* EnumDesc::ByValue(int v) const {
    for (const Entry& e : entries) {
        if (e.value == v) {
            return &e;
        }
    }
    return nullptr;
}

// Stricter than the text form: the number 1 is refused here, while the text "1" is read as true.
bool FieldTraits<bool>::FromData(bool& f, const DataValue& v, RefResolver&, std::string& e) {
    if (!v.IsBool()) {
        e = "expected true or false";
        return false;
    }
    f = v.GetBool();
    return true;
}

bool FieldTraits<bool>::FromText(bool& f, std::string_view t, RefResolver&, std::string& e) {
    t = TrimText(t);
    if (t == "true" || t == "1") {
        f = true;
    } else if (t == "false" || t == "0") {
        f = false;
    } else {
        e = "expected true or false, not " + QuoteText(t);
        return false;
    }
    return true;
}

namespace {
// The range is checked before the cast, which would otherwise change the value silently:
// 2147483647 fits, 2147483648 is an error.
bool FitInt(int64_t v, int32_t& f, std::string& e) {
    if (v < INT32_MIN || v > INT32_MAX) {
        e = "integer out of range: " + std::to_string(v);
        return false;
    }
    f = static_cast<int32_t>(v);
    return true;
}
} // namespace

bool FitFloat(double v, float& out) {
    // The check must come before the cast, since converting a double beyond the float range is
    // undefined. 1e39 is refused; 0.1 passes and is rounded to the nearest float.
    if (!std::isfinite(v) || std::abs(v) > static_cast<double>(FLT_MAX)) {
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

bool FieldTraits<int32_t>::FromData(int32_t& f, const DataValue& v, RefResolver&, std::string& e) {
    if (!v.IsInteger()) {
        e = "expected an integer";
        return false;
    }
    return FitInt(v.GetInteger(), f, e);
}

bool FieldTraits<int32_t>::FromText(int32_t& f, std::string_view t, RefResolver&, std::string& e) {
    int64_t v = 0;
    if (!ParseIntText(t, v)) {
        e = "expected an integer, not " + QuoteText(t);
        return false;
    }
    return FitInt(v, f, e);
}

bool FieldTraits<float>::FromData(float& f, const DataValue& v, RefResolver&, std::string& e) {
    // A number a float cannot hold is as wrong for the field as a word would be.
    if (!v.IsNumber() || !FitFloat(v.GetNumber(), f)) {
        e = "expected a number";
        return false;
    }
    return true;
}

bool FieldTraits<float>::FromText(float& f, std::string_view t, RefResolver&, std::string& e) {
    if (!ParseFloatText(t, f)) {
        e = "expected a number, not " + QuoteText(t);
        return false;
    }
    return true;
}

bool FieldTraits<std::string>::FromData(std::string& f, const DataValue& v, RefResolver&,
                                        std::string& e) {
    if (!v.IsString()) {
        e = "expected a string";
        return false;
    }
    f = v.GetString();
    return true;
}

// Space-separated without commas, a form FromText reads back and ArrayFromText does not split.
void FieldTraits<glm::vec3>::Format(const glm::vec3& v, std::string& out) {
    out = FormatFloat(v.x) + " " + FormatFloat(v.y) + " " + FormatFloat(v.z);
}

bool FieldTraits<glm::vec3>::FromData(glm::vec3& f, const DataValue& v, RefResolver&,
                                      std::string& e) {
    if (!v.IsArray() || v.Size() != 3) {
        e = "expected an array of three numbers";
        return false;
    }
    // Filled apart from the field, so a bad second or third element leaves `f` as it was.
    glm::vec3 out{0.0f};
    for (size_t i = 0; i < 3; ++i) {
        struct Ctx {
            float* slot;
        } ctx{&out[static_cast<glm::length_t>(i)]};
        const bool ok = v.VisitElement(
            i,
            [](const DataValue& el, void* p) {
                return el.IsNumber() && FitFloat(el.GetNumber(), *static_cast<Ctx*>(p)->slot);
            },
            &ctx);
        if (!ok) {
            e = "expected an array of three numbers";
            return false;
        }
    }
    f = out;
    return true;
}

bool FieldTraits<glm::vec3>::FromText(glm::vec3& f, std::string_view t, RefResolver&,
                                      std::string& e) {
    // "x y z", also with commas or brackets: "(1, 2, 3)".
    std::string cleaned(t);
    // Punctuation becomes spaces, so "(1, 2, 3)" turns into " 1  2  3 " and one splitting loop
    // serves every spelling. Brackets are not checked for pairing.
    for (char& ch : cleaned) {
        if (ch == ',' || ch == '(' || ch == ')' || ch == '[' || ch == ']') {
            ch = ' ';
        }
    }
    glm::vec3 out{0.0f};
    // A view into `cleaned`, which must stay unchanged while the loop runs.
    std::string_view rest = cleaned;
    for (int i = 0; i < 3; ++i) {
        rest = TrimText(rest);
        const auto end = rest.find_first_of(" \t");
        // With no space left `end` is npos and substr takes the whole remainder, as for the last
        // number. Running out of text early fails here.
        if (rest.empty() || !ParseFloatText(rest.substr(0, end), out[i])) {
            e = "expected three numbers, not " + QuoteText(t);
            return false;
        }
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    // Anything after the third number, such as a fourth one, is an error.
    if (!TrimText(rest).empty()) {
        e = "expected three numbers, not " + QuoteText(t);
        return false;
    }
    f = out;
    return true;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Only the low four bits count, so a caller can pass a whole byte to get its second digit.
char HexChar(int v) {
    return "0123456789ABCDEF"[v & 15];
}
} // namespace

bool ParseColorText(std::string_view text, Color& out) {
    text = TrimText(text);
    if (text.empty() || text.front() != '#' || (text.size() != 7 && text.size() != 9)) {
        return false;
    }
    // Alpha starts at 1, so "#RRGGBB" is opaque.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Seven characters give three rounds and nine give four. "#FF8000" yields 1, 128/255 (about
    // 0.502) and 0.
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const int hi = HexDigit(text[1 + i * 2]);
        const int lo = HexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

void FieldTraits<Color>::Format(const Color& v, std::string& out) {
    out = "#";
    for (float c : {v.r, v.g, v.b, v.a}) {
        // Channels are clamped to 0..1 to fit a byte, so brighter values are not kept. 0.5 gives
        // 127.5, rounded to 128 and written as "80".
        const int byte = static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
        out += HexChar(byte >> 4);
        out += HexChar(byte);
    }
}

bool FieldTraits<Color>::FromData(Color& f, const DataValue& v, RefResolver& r, std::string& e) {
    if (v.IsString()) {
        return FromText(f, v.GetString(), r, e);
    }
    if (!v.IsArray() || (v.Size() != 3 && v.Size() != 4)) {
        e = "expected \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)]";
        return false;
    }
    // A three-number array leaves alpha at 1.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < v.Size(); ++i) {
        const bool ok = v.VisitElement(
            i,
            [](const DataValue& el, void* p) {
                return el.IsNumber() && FitFloat(el.GetNumber(), *static_cast<float*>(p));
            },
            &channels[i]);
        if (!ok) {
            e = "expected numbers from 0 to 1 in a colour";
            return false;
        }
    }
    f = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

bool FieldTraits<Color>::FromText(Color& f, std::string_view t, RefResolver&, std::string& e) {
    if (!ParseColorText(t, f)) {
        e = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", not " + QuoteText(t);
        return false;
    }
    return true;
}

bool FieldTraits<TemplateRef>::FromData(TemplateRef& f, const DataValue& v, RefResolver& r,
                                        std::string& e) {
    if (v.IsNull()) {
        f = {};
        return true;
    }
    if (!v.IsString()) {
        e = "expected a template name";
        return false;
    }
    return FromText(f, v.GetString(), r, e);
}

bool FieldTraits<TemplateRef>::FromText(TemplateRef& f, std::string_view t, RefResolver& r,
                                        std::string& e) {
    t = TrimText(t);
    // "null" and blank text both clear the reference, so a template named "null" cannot be reached
    // this way. An unknown name is an error and leaves `f` unchanged.
    if (t == "null" || t.empty()) {
        f = {};
        return true;
    }
    const Template* found = r.ResolveTemplate(t);
    if (found == nullptr) {
        e = "no template " + QuoteText(t);
        return false;
    }
    f.tmpl = found;
    return true;
}

// A value without an entry, or a missing description, is written as a plain number.
void EnumFormat(const EnumDesc* desc, int value, std::string& out) {
    const EnumDesc::Entry* entry = desc != nullptr ? desc->ByValue(value) : nullptr;
    out = entry != nullptr ? entry->name : std::to_string(value);
}

// Names are tried before numbers. A number counts only if an entry has that value, and without a
// description nothing is accepted.
bool EnumFromText(const EnumDesc* desc, int& out, std::string_view t, std::string& e) {
    t = TrimText(t);
    if (desc != nullptr) {
        if (const EnumDesc::Entry* entry = desc->ByName(t)) {
            out = entry->value;
            return true;
        }
    }
    int64_t number = 0;
    if (ParseIntText(t, number) && desc != nullptr && desc->ByValue(static_cast<int>(number))) {
        out = static_cast<int>(number);
        return true;
    }
    e = "no value " + QuoteText(t) + " in " + (desc != nullptr ? desc->name : "enum");
    return false;
}

bool EnumFromData(const EnumDesc* desc, int& out, const DataValue& v, std::string& e) {
    if (v.IsString()) {
        return EnumFromText(desc, out, v.GetString(), e);
    }
    if (v.IsInteger()) {
        // Goes through text so that an integer meets the same check against the entries.
        return EnumFromText(desc, out, std::to_string(v.GetInteger()), e);
    }
    e = "expected an enum name or number";
    return false;
}

// Unlike the text form, the string is neither trimmed nor compared with "null"; only a real null
// clears the reference. After a failed lookup `out` is null.
bool ObjectFromData(GameObject*& out, const DataValue& v, RefResolver& r, std::string& e) {
    if (v.IsNull()) {
        out = nullptr;
        return true;
    }
    if (!v.IsString()) {
        e = "expected an object path or null";
        return false;
    }
    const std::string path = v.GetString();
    out = r.ResolveObject(path);
    if (out == nullptr) {
        e = "no object " + QuoteText(path);
        return false;
    }
    return true;
}

bool ObjectFromText(GameObject*& out, std::string_view t, RefResolver& r, std::string& e) {
    t = TrimText(t);
    if (t == "null" || t.empty()) {
        out = nullptr;
        return true;
    }
    out = r.ResolveObject(t);
    if (out == nullptr) {
        e = "no object " + QuoteText(t);
        return false;
    }
    return true;
}

// Splits "[a, b]" into trimmed views of `text`, which must outlive `items`. Every comma splits,
// with no regard for quotes or inner brackets. "[]" gives no items, "[a,,b]" gives an empty middle
// one, and a trailing comma as in "[a,]" adds none.
bool ArrayFromText(std::string_view text, std::vector<std::string_view>& items, std::string& e) {
    text = TrimText(text);
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') {
        e = "expected [a, b, ...]";
        return false;
    }
    text = TrimText(text.substr(1, text.size() - 2));
    items.clear();
    while (!text.empty()) {
        const auto comma = text.find(',');
        items.push_back(TrimText(text.substr(0, comma)));
        if (comma == std::string_view::npos) {
            break;
        }
        text = text.substr(comma + 1);
    }
    return true;
}

} // namespace platform
