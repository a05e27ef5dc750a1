/*
 * Keeps settings and byte records in two separate ordered maps, so a key and a record may share a
 * name without clashing. Integer and text writes replace whatever the key held, including its
 * kind. Reads never convert what is stored: a text read as an integer is parsed again on each call
 * and stays a text.
 */
#include "platform/settings/memory/MemorySettings.h"

#include <charconv>
#include <limits>

namespace platform {
namespace {

// The whole text must be an optional sign and decimal digits; anything else gives 0.
int32_t DecimalOrZero(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars accepts a leading minus but no plus, so the plus is skipped by hand. The
    // minus check then keeps "+-5" from being read as -5.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') {
            return 0;
        }
    }
    int64_t number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    // Trailing characters, as in "12a", leave end short of last. An empty text or a lone "+"
    // leaves first equal to last, so *first below is readable.
    if (end != last || first == last) {
        return 0;
    }
    // Too large even for 64 bits: number was not set, so the sign alone picks the limit.
    if (error == std::errc::result_out_of_range) {
        return *first == '-' ? std::numeric_limits<int32_t>::min()
                             : std::numeric_limits<int32_t>::max();
    }
    if (error != std::errc()) {
        return 0;
    }
    // Parsing in 64 bits lets "3000000000" arrive whole and become 2147483647 instead of wrapping.
    if (number < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    if (number > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(number);
}

} // namespace

bool MemorySettings::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int32_t MemorySettings::GetInt(std::string_view key) const {
    const Value* value = Find(key);
    if (value == nullptr) {
        return 0;
    }
    const int32_t* number = std::get_if<int32_t>(value);
    // The variant has only two kinds, so a value that is not an integer must be a string.
    return number != nullptr ? *number : DecimalOrZero(std::get<std::string>(*value));
}

void MemorySettings::SetInt(std::string_view key, int32_t value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else {
        // Assigning to the variant also switches its kind, so a former text is gone.
        it->second = value;
    }
}

std::string MemorySettings::GetString(std::string_view key) const {
    const Value* value = Find(key);
    if (value == nullptr) {
        return {};
    }
    const std::string* text = std::get_if<std::string>(value);
    // Unlike GetInt, this does not convert: an integer key reads as empty text.
    return text != nullptr ? *text : std::string();
}

void MemorySettings::SetString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::string(value));
    } else {
        // The copy is made before the old value is replaced, so value may view the text being
        // overwritten.
        it->second = std::string(value);
    }
}

const MemorySettings::Value* MemorySettings::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it != values_.end() ? &it->second : nullptr;
}

void MemorySettings::SetRecord(std::string_view name, std::string_view bytes) {
    records_.insert_or_assign(std::string(name), std::string(bytes));
}

std::optional<std::string> MemorySettings::GetRecord(std::string_view name) const {
    const auto it = records_.find(name);
    if (it == records_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void MemorySettings::RemoveRecord(std::string_view name) {
    const auto it = records_.find(name);
    if (it != records_.end()) {
        records_.erase(it);
    }
}

std::vector<std::string> MemorySettings::RecordNames() const {
    std::vector<std::string> names;
    names.reserve(records_.size());
    // Map order gives the ascending names the interface promises.
    for (const auto& entry : records_) {
        names.push_back(entry.first);
    }
    return names;
}

} // namespace platform
