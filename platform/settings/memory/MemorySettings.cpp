#include "platform/settings/memory/MemorySettings.h"

namespace platform {

bool MemorySettings::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int32_t MemorySettings::GetInt(std::string_view key) const {
    const Value* value = Find(key);
    if (value == nullptr) {
        return 0;
    }
    const int32_t* number = std::get_if<int32_t>(value);
    return number != nullptr ? *number : 0;
}

void MemorySettings::SetInt(std::string_view key, int32_t value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else {
        it->second = value;
    }
}

std::string MemorySettings::GetString(std::string_view key) const {
    const Value* value = Find(key);
    if (value == nullptr) {
        return {};
    }
    const std::string* text = std::get_if<std::string>(value);
    return text != nullptr ? *text : std::string();
}

void MemorySettings::SetString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::string(value));
    } else {
        it->second = std::string(value);
    }
}

const MemorySettings::Value* MemorySettings::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it != values_.end() ? &it->second : nullptr;
}

} // namespace platform
