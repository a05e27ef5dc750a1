#pragma once
// A button: a press (the pointer going down and coming up again over the same button) calls
// one operation of a component by name, as wired in the scene file:
//
//   { "type": "Button", "fields": { "target": "GamePlay", "component": "MYSpawnManager",
//                                   "operation": "PlayClick" } }
//
// `argument` goes to operations that take an int. An empty `component` sends the operation
// to every component of the target that has one (a by-name message). The component name
// "GameObject" with the operation "SetActive" switches the target itself on (argument 1) or
// off (0), which is how a back control closes its panel. Several Button components on one
// object make one button whose press calls each of them in order; the first one decides the
// look and whether the button can be pressed.
//
// The press area is the object's rect; the topmost element under the pointer takes the press
// (see UiSystem). Feedback follows the interface's look: over a hovered button its Image's
// outline brightens to `hoverOutline`; while held, the Image fills with `pressedFill` and the
// Text labels under the button turn `pressedLabel`. A button that is not `interactable` takes
// no presses and draws at `disabledAlpha`.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

namespace platform {

class Button : public Component {
public:
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    int32_t argument = 0;
    bool interactable = true;
    glm::vec3 hoverOutline{0.62f, 0.96f, 1.0f};
    glm::vec3 pressedFill{0.0f, 0.898f, 1.0f};      // the accent #00E5FF
    glm::vec3 pressedLabel{0.063f, 0.094f, 0.157f}; // #101828
    float disabledAlpha = 0.4f;

    enum class State { Normal, Hover, Pressed, Disabled };

    // Checks the wiring once, so a misspelt name shows in the log at start, not at a press.
    void Start() override;
    // Calls the wired operation now. The UI system calls it on a press; the script driver and
    // tests may call it directly ("Press" is an operation too).
    void Press();
    // False, with the reason, when the wiring cannot work.
    bool CheckWiring(std::string& problem) const;

    static void Describe(TypeBuilder<Button>& t);
};

} // namespace platform
