#pragma once
// The settings store kept in memory only: nothing survives the process. Used by the tests,
// by the headless runtime's "--settings :memory:", and as the last resort when no settings
// file can be opened, so the game still runs. The file backend also keeps one as its cache.

#include "platform/settings/Settings.h"

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class MemorySettings final : public Settings {
public:
    bool HasKey(std::string_view key) const override;
    int32_t GetInt(std::string_view key) const override;
    void SetInt(std::string_view key, int32_t value) override;
    std::string GetString(std::string_view key) const override;
    void SetString(std::string_view key, std::string_view value) override;
    void SetRecord(std::string_view name, std::string_view bytes) override;
    std::optional<std::string> GetRecord(std::string_view name) const override;
    void RemoveRecord(std::string_view name) override;
    std::vector<std::string> RecordNames() const override;

    // A stored value: a key holds exactly one kind at a time.
    using Value = std::variant<int32_t, std::string>;

    // The value under the key, or null when the key is missing. Valid until the next write.
    const Value* Find(std::string_view key) const;
    // Number of keys held.
    size_t Size() const { return values_.size(); }

private:
    // Ordered with a transparent comparator so lookups by string_view allocate nothing.
    std::map<std::string, Value, std::less<>> values_;
    std::map<std::string, std::string, std::less<>> records_;
};

} // namespace platform
