#pragma once
// The persistent key-value settings store. A key holds either a 32-bit integer or a string;
// a missing key (or one holding the other kind) reads as 0 or as the empty text, except that
// an integer read of a text holding a decimal integer (a best score some other tool stored as
// "100") gives that integer, clamped to 32 bits, so a stored value is never read as lower
// than it is. A write is
// visible to every later read and is kept across launches; the game never deletes a key.
// All calls come from the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Settings {
public:
    virtual ~Settings() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual int32_t GetInt(std::string_view key) const = 0;
    virtual void SetInt(std::string_view key, int32_t value) = 0;
    virtual std::string GetString(std::string_view key) const = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;

    // Named byte records, kept apart from the keys in a table of their own (the daily run's
    // recordings): larger than a setting, written rarely, read whole. A store without a place
    // for them keeps none: a write is dropped and a read finds nothing.
    virtual void SetRecord(std::string_view /*name*/, std::string_view /*bytes*/) {}
    virtual std::optional<std::string> GetRecord(std::string_view /*name*/) const {
        return std::nullopt;
    }
    virtual void RemoveRecord(std::string_view /*name*/) {}
    // Every record's name, in ascending order.
    virtual std::vector<std::string> RecordNames() const { return {}; }

    // The store the game uses; app/ installs it before the first scene loads.
    static Settings& Current();
    static void SetCurrent(Settings* settings);
};

// The boolean text forms the game writes ("True"/"False", "true"/"false"), parsed ignoring
// letter case and surrounding spaces. Any other text gives no value.
std::optional<bool> ParseBool(std::string_view text);
// The capitalised form, "True" or "False".
const char* BoolToText(bool value);

} // namespace platform
