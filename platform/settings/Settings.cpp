#include "platform/settings/Settings.h"

#include "platform/log/Log.h"
#include "platform/settings/memory/MemorySettings.h"

namespace platform {
namespace {

Settings* gCurrent = nullptr;

// Used only when nothing was installed, e.g. a tool or test that never set a store: reads
// and writes then work for the life of the process instead of crashing.
Settings& FallbackStore() {
    static MemorySettings store = [] {
        Log::Warning("settings: no store installed; using an in-memory store, nothing written "
                     "will be kept after this run");
        return MemorySettings();
    }();
    return store;
}

// ASCII only, so the result never depends on the process locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (LowerAscii(text[i]) != lowerWord[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

Settings& Settings::Current() {
    if (gCurrent != nullptr) {
        return *gCurrent;
    }
    return FallbackStore();
}

void Settings::SetCurrent(Settings* settings) {
    gCurrent = settings;
}

std::optional<bool> ParseBool(std::string_view text) {
    const std::string_view word = Trim(text);
    if (EqualsIgnoringCase(word, "true")) {
        return true;
    }
    if (EqualsIgnoringCase(word, "false")) {
        return false;
    }
    return std::nullopt;
}

const char* BoolToText(bool value) {
    return value ? "True" : "False";
}

} // namespace platform
