#pragma once
// Small components that make the showcase scene answer: it shows every piece of the
// engine layer at once (primitives, materials, fog, two cameras, every interface element, a
// looping sound) for pixel tests, the frame benchmark and a person's eye.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <glm/glm.hpp>

#include <string>

namespace platform {
class Text;
}

// A button's target: counts the presses on a label ("Pressed 3 times").
class ShowcaseClicker : public platform::Component {
public:
    platform::Ref<platform::Text> label;
    int32_t presses = 0;
    static void Describe(platform::TypeBuilder<ShowcaseClicker>& t);
    void Click();
};

// Gives the raw image on its object a generated checker picture.
class ShowcaseChecker : public platform::Component {
public:
    static void Describe(platform::TypeBuilder<ShowcaseChecker>& t);
    void Start() override;
    void OnDestroy() override;

private:
    uint32_t texture_ = 0;
};

void RegisterShowcaseTypes(platform::TypeRegistry& registry);
