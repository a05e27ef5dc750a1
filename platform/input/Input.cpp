/*
 * Gives the game a static front for input: each query is passed to the installed backend, or to an
 * idle one when none is installed. No input state is kept here apart from the backend pointer, so
 * answers change only when the backend's do. The file also translates between Key values and their
 * names through one table indexed by the enum.
 */
#include "platform/input/Input.h"

#include "platform/input/InputBackend.h"
#include "platform/log/Log.h"

#include <iterator>
#include <string>

namespace platform {
namespace {

struct KeyNames {
    const char* name;
    const char* alias; // the short form a script writes, or null
};

// Indexed by Key; the order must match the enum.
constexpr KeyNames kKeyNames[] = {
    {"None", nullptr},       {"A", nullptr},
    {"B", nullptr},          {"C", nullptr},
    {"D", nullptr},          {"E", nullptr},
    {"F", nullptr},          {"G", nullptr},
    {"H", nullptr},          {"I", nullptr},
    {"J", nullptr},          {"K", nullptr},
    {"L", nullptr},          {"M", nullptr},
    {"N", nullptr},          {"O", nullptr},
    {"P", nullptr},          {"Q", nullptr},
    {"R", nullptr},          {"S", nullptr},
    {"T", nullptr},          {"U", nullptr},
    {"V", nullptr},          {"W", nullptr},
    {"X", nullptr},          {"Y", nullptr},
    {"Z", nullptr},          {"Alpha0", "0"},
    {"Alpha1", "1"},         {"Alpha2", "2"},
    {"Alpha3", "3"},         {"Alpha4", "4"},
    {"Alpha5", "5"},         {"Alpha6", "6"},
    {"Alpha7", "7"},         {"Alpha8", "8"},
    {"Alpha9", "9"},         {"UpArrow", "up"},
    {"DownArrow", "down"},   {"LeftArrow", "left"},
    {"RightArrow", "right"}, {"Space", nullptr},
    {"Escape", "esc"},       {"Return", "enter"},
    {"Backspace", nullptr},  {"Tab", nullptr},
    {"LeftShift", "shift"},  {"RightShift", nullptr},
    {"LeftControl", "ctrl"}, {"RightControl", nullptr},
    {"LeftAlt", "alt"},      {"RightAlt", nullptr},
    {"Back", nullptr},
};
// A new key needs a row at the same place as in the enum. The size and two spot checks catch a
// missing row or a shift, but two other rows swapped would still compile, so their order has to be
// kept by hand.
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count) &&
                  std::string_view(kKeyNames[static_cast<int>(Key::Back)].name) == "Back" &&
                  std::string_view(kKeyNames[static_cast<int>(Key::Space)].name) == "Space",
              "key name table out of step with the Key enum");

// Only ASCII letters are folded, so the result does not depend on the locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, const char* b) {
    if (b == nullptr) {
        return false;
    }
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    // Both texts must end together, otherwise a prefix such as "esc" would match "Escape" by its
    // name.
    return i == a.size() && b[i] == '\0';
}

// Answers when app/ has installed nothing: no device, nothing ever held.
class IdleInput final : public InputBackend {};

InputBackend* gBackend = nullptr;

} // namespace

std::optional<Key> KeyFromName(std::string_view name) {
    // Starts after None, so the text "None" gives nothing and not a key. The first match wins, and
    // a null alias never matches.
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        if (SameIgnoringCase(name, kKeyNames[i].name) ||
            SameIgnoringCase(name, kKeyNames[i].alias)) {
            return static_cast<Key>(i);
        }
    }
    return std::nullopt;
}

std::string_view KeyName(Key key) {
    const int i = static_cast<int>(key);
    // Key::Count is turned away too; it is one past the last row of the table.
    if (i < 0 || i >= static_cast<int>(Key::Count)) {
        return kKeyNames[0].name;
    }
    return kKeyNames[i].name;
}

InputBackend& Input::Backend() {
    if (gBackend == nullptr) {
        // Settings made while idle, such as multi-touch or the stick area, stay in this object and
        // are not carried over to a backend installed later.
        static IdleInput idle;
        return idle;
    }
    return *gBackend;
}

// The pointer is only borrowed: the backend has to outlive its use here, and passing null brings
// the idle one back. References got earlier from Backend() keep pointing at the old one.
void Input::SetBackend(InputBackend* backend) {
    gBackend = backend;
}

glm::vec2 Input::mousePosition() {
    return Backend().PointerPosition();
}

int Input::touchCount() {
    return Backend().TouchCount();
}

// Returns a copy, so the caller may keep it after the backend has moved on to the next frame.
Touch Input::GetTouch(int index) {
    const Touch* touch = Backend().TouchAt(index);
    if (touch != nullptr) {
        return *touch;
    }
    Log::Warning("Input::GetTouch(" + std::to_string(index) + ") with " +
                 std::to_string(touchCount()) + " touches this frame");
    Touch none;
    // Real touches are numbered from 0 up, so -1 cannot be mistaken for a finger that is down.
    none.fingerId = -1;
    none.position = mousePosition();
    none.phase = TouchPhase::Canceled;
    return none;
}

bool Input::anyKey() {
    return Backend().AnyHeld();
}

bool Input::anyKeyDown() {
    return Backend().AnyPressed();
}

bool Input::GetKey(Key key) {
    return Backend().KeyHeld(key);
}

bool Input::GetKeyDown(Key key) {
    return Backend().KeyPressed(key);
}

bool Input::GetKeyUp(Key key) {
    return Backend().KeyReleased(key);
}

bool Input::GetMouseButton(int button) {
    return Backend().MouseHeld(button);
}

bool Input::GetMouseButtonDown(int button) {
    return Backend().MousePressed(button);
}

bool Input::GetMouseButtonUp(int button) {
    return Backend().MouseReleased(button);
}

bool Input::multiTouchEnabled() {
    return Backend().MultiTouch();
}

void Input::setMultiTouchEnabled(bool enabled) {
    Backend().SetMultiTouch(enabled);
}

bool Input::backPressed() {
    return Backend().BackReleased();
}

void Input::SetVirtualStickArea(glm::vec2 centre, float radius) {
    Backend().SetVirtualStickArea(centre, radius);
}

} // namespace platform
