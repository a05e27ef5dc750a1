#pragma once
// A slider: a whole number from `minValue` to `maxValue` that the player sets by pressing or
// dragging along the element's rect, or, while it has the keyboard focus, by the left and
// right keys in steps of `step`. Each change calls one operation of a component by name with
// the new value, wired in the scene as a button is:
//
//   { "type": "Slider", "fields": { "value": 100, "fill": "Row/Volume/Fill",
//       "handle": "Row/Volume/Handle", "target": "GamePlay", "component": "MYSpawnManager",
//       "operation": "MusicVolume" } }
//
// The level shows through `fill` (an image whose fill amount becomes the level's fraction;
// give it a HORIZONTAL fill from the LEFT) and `handle` (an element whose anchors move to
// that fraction along the rect). Setting the value from code (SetValue) shows it without a
// call, so a stored value can be put on screen at start-up.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"

#include <cstdint>
#include <string>

namespace platform {

class Slider : public Component {
public:
    int32_t minValue = 0;
    int32_t maxValue = 100;
    int32_t value = 100;
    int32_t step = 5;
    bool interactable = true;
    Ref<UiImage> fill;
    Ref<GameObject> handle;
    Ref<GameObject> target;
    std::string component;
    std::string operation;

    static void Describe(TypeBuilder<Slider>& t);

    // Shows the value the scene gave, and checks the wiring once.
    void Start() override;

    // Clamps into the range and shows it; no call.
    void SetValue(int32_t v);
    // Clamps, shows and, when the value changed, calls the wired operation with it.
    void Change(int32_t v);
    // One step up (direction > 0) or down.
    void Step(int direction) { Change(value + (direction > 0 ? step : -step)); }
    // Whether a step that way changes the value: false at the end of the range, where the
    // keys move the focus on instead.
    bool CanStep(int direction) const {
        return direction > 0 ? value < maxValue : value > minValue;
    }
    // The value under pixel column `x` of the slider's drawn rect; the ends of the rect are
    // the ends of the range.
    void ChangeToPointer(float x);

private:
    void Show();
};

} // namespace platform
