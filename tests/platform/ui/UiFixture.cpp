/*
 * Builds the world the UI tests run in and turns pointer gestures into frames. Each frame hands
 * the pointer to the UI system before the world advances, so that frame already works with the new
 * input. Build has to come before the look-ups by name, which search the world it fills.
 */
#include "UiFixture.h"

#include "platform/ui/UiRect.h"

namespace ui_testing {

UiFixture::UiFixture()
    : savedWidth_(platform::Screen::Width()), savedHeight_(platform::Screen::Height()) {
    testing_support::RegisterTestTypes();
    platform::RegisterUiTypes(platform::TypeRegistry::Instance());
    platform::Screen::SetSize(1024, 768);
    world_.AddSystem(&ui_);
}

UiFixture::~UiFixture() {
    // ui_ is declared after world_ and so is destroyed first; removing it here keeps the world
    // from holding a dead system.
    world_.RemoveSystem(&ui_);
    platform::Screen::SetSize(savedWidth_, savedHeight_);
}

void UiFixture::Build(const std::string& json) {
    std::string error;
    ASSERT_TRUE(loader_.BuildSceneText(world_, json, "scenes/Ui.json", error)) << error;
}

void UiFixture::SetScreen(int width, int height) {
    platform::Screen::SetSize(width, height);
}

void UiFixture::Frame(const platform::UiPointer& pointer) {
    ui_.SetPointer(pointer);
    world_.Frame(1.0f / 60.0f);
}

void UiFixture::Frames(int count) {
    for (int i = 0; i < count; ++i) {
        Frame();
    }
}

void UiFixture::Drag(glm::vec2 down, glm::vec2 up) {
    Frame({down, true, true, false});
    Frame({up, false, false, true});
    // Later Frame() calls use idle_, so the pointer rests where it was released.
    idle_.pos = up;
}

platform::GameObject& UiFixture::Object(const std::string& name) {
    platform::GameObject* o = world_.FindAny(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
}

glm::vec2 UiFixture::CentreOf(const std::string& name) {
    auto* rect = Object(name).GetComponent<platform::UiRect>();
    EXPECT_NE(rect, nullptr) << name << " has no UiRect";
    return rect != nullptr ? rect->ScreenRect().Center() : glm::vec2(-1.0f);
}

} // namespace ui_testing
