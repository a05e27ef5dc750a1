#pragma once
// A world with the UI registered, a UI system over the null backend and a scene built from
// JSON text, for the UI tests. The screen is 1024 x 768 unless a test says otherwise, and is
// put back afterwards.

#include "common/Probe.h"

#include "platform/scene/SceneLoader.h"
#include "platform/screen/Screen.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/null/NullUiBackend.h"

#include <gtest/gtest.h>

#include <string>

namespace ui_testing {

class UiFixture : public ::testing::Test {
protected:
    UiFixture();
    ~UiFixture() override;

    // Builds the scene; fails the test with the loader's error line otherwise.
    void Build(const std::string& json);
    void SetScreen(int width, int height);
    // One frame of 1/60 s with the pointer as given.
    void Frame(const platform::UiPointer& pointer);
    void Frame() { Frame(idle_); }
    void Frames(int count);
    // The pointer goes down at `down` in one frame and comes up at `up` in the next.
    void Drag(glm::vec2 down, glm::vec2 up);
    void Tap(glm::vec2 at) { Drag(at, at); }

    platform::GameObject& Object(const std::string& name);
    // The centre of an element's rect as last drawn, in pixels.
    glm::vec2 CentreOf(const std::string& name);

    platform::SceneLoader loader_{"unused"};
    platform::World world_;
    platform::NullUiBackend backend_;
    platform::UiSystem ui_{world_, backend_};
    platform::UiPointer idle_;
    int savedWidth_;
    int savedHeight_;
};

} // namespace ui_testing
