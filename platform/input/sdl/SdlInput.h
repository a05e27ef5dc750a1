#pragma once
// The desktop (and phone) input over SDL2. app/ hands every event of its pump to
// HandleEvent before the frame runs; the frame's BeginFrame then latches them. Only app/
// includes this header: the game reads platform/input/Input.h.
//
// Mouse events come in window coordinates (points), fingers in fractions of the window;
// both become pixels with a bottom-left origin using Screen's size, so tell SetWindowSize the
// window's size in points when it differs from the drawable size (high-DPI displays).
// Touches that SDL makes up from the mouse, and mouse buttons it makes up from touches, are
// dropped, so one hand never counts twice; made-up mouse motion is kept, so the pointer
// follows the finger on a phone. Gamepads are opened as they are attached, which needs
// SDL's game controller subsystem initialised by app/; without it the stick and buttons
// still count from events, only no device is opened.

#include "platform/input/InputBackend.h"

#include <array>
#include <cstdint>

union SDL_Event;

namespace platform {

class SdlInput final : public InputBackend {
public:
    static constexpr int kMaxPads = 4;

    SdlInput();
    ~SdlInput() override;

    // Every event of the app's pump; ones that are not about input are ignored.
    void HandleEvent(const SDL_Event& event);
    // The window's size in SDL window coordinates; 0 means "the same as Screen's pixels".
    // A window resize event sets it too.
    void SetWindowSize(int width, int height);
    // As on a phone: fingers and the mouse (the desktop's finger) only. Keys and gamepads
    // are ignored, but for Escape, which stands in for the phone's back button and gives
    // the back action alone.
    void SetTouchOnly(bool touchOnly) { touchOnly_ = touchOnly; }

private:
    glm::vec2 FromWindow(float x, float y) const;
    void OnKey(const SDL_Event& event);
    void OnMouse(const SDL_Event& event);
    void OnFinger(const SDL_Event& event);
    void OnWindow(const SDL_Event& event);
    void OnPadAxis(const SDL_Event& event);
    void OnPadButton(const SDL_Event& event);
    void OpenPad(int deviceIndex);
    void ClosePad(std::int32_t instanceId);
    void CloseOpened(std::int32_t& slot);

    bool touchOnly_ = false;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    glm::vec2 stick_{0.0f};
    std::array<std::int32_t, kMaxPads> pads_{};
};

} // namespace platform
