/*
 * Finds the wired operation by name and runs it. CheckWiring judges the wiring for both callers:
 * Start warns early, and Press checks again because the target or its components may have changed
 * since. Press then switches the object's active flag, sends it a message, or calls one named
 * component.
 */
#include "platform/ui/Button.h"

#include "platform/log/Log.h"
#include "platform/scene/World.h"

namespace platform {
namespace {

constexpr std::string_view kObjectOps = "GameObject";

std::string PathOf(const GameObject& object) {
    std::string path = object.Name();
    // Each parent's name goes in front, so Ok under Panel under Menu reads Menu/Panel/Ok.
    for (Transform* t = object.transform().Parent(); t != nullptr; t = t->Parent()) {
        path = t->gameObject().Name() + "/" + path;
    }
    return path;
}

} // namespace

bool Button::CheckWiring(std::string& problem) const {
    GameObject* object = target.Get();
    if (object == nullptr) {
        problem = "no target object";
        return false;
    }
    if (operation.empty()) {
        problem = "no operation";
        return false;
    }
    // Handled before the component lookups, since this name stands for the object itself.
    if (component == kObjectOps) {
        if (operation != "SetActive") {
            problem = "GameObject has no operation \"" + operation + "\"";
            return false;
        }
        return true;
    }
    if (component.empty()) {
        for (const auto& c : object->Components()) {
            // One live component with the operation is enough; destroyed ones still in the list do
            // not count.
            if (!c->IsDestroyed() && c->Type().FindOp(operation) != nullptr) {
                return true;
            }
        }
        problem = "no component of \"" + object->Name() + "\" has \"" + operation + "\"";
        return false;
    }
    const Component* c = object->GetComponent(component);
    if (c == nullptr) {
        problem = "\"" + object->Name() + "\" has no " + component + " component";
        return false;
    }
    if (c->Type().FindOp(operation) == nullptr) {
        problem = component + " has no operation \"" + operation + "\"";
        return false;
    }
    return true;
}

void Button::Start() {
    std::string problem;
    if (!CheckWiring(problem)) {
        Log::Warning("Button " + PathOf(gameObject()) + ": " + problem);
    }
}

// `interactable` is not tested here, so a direct call runs the operation on a disabled button too.
void Button::Press() {
    std::string problem;
    if (!CheckWiring(problem)) {
        Log::Warning("Button " + PathOf(gameObject()) + " pressed: " + problem);
        return;
    }
    GameObject& object = *target.Get();
    if (component == kObjectOps) {
        // Any argument other than 0 switches the object on.
        object.SetActive(argument != 0);
    } else if (component.empty()) {
        // An object that is in no world gets no message.
        if (World* world = object.GetWorld()) {
            world->SendMessage(object, operation, argument);
        }
    } else if (Component* c = object.GetComponent(component)) {
        World::CallOperation(*c, operation, argument);
    }
}

void Button::Describe(TypeBuilder<Button>& t) {
    // These strings are the names scene files use, so a renamed one no longer matches the scenes
    // already written.
    t.Field("target", &Button::target);
    t.Field("component", &Button::component);
    t.Field("operation", &Button::operation);
    t.Field("argument", &Button::argument);
    t.Field("interactable", &Button::interactable);
    t.Field("hoverOutline", &Button::hoverOutline);
    t.Field("pressedFill", &Button::pressedFill);
    t.Field("pressedLabel", &Button::pressedLabel);
    t.Field("disabledAlpha", &Button::disabledAlpha);
    t.Op("Press", &Button::Press);
}

} // namespace platform
