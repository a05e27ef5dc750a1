#pragma once
// Brings in one panel at a time. Opening a panel dismisses the current one (switched off at
// once, its placement restored), switches the new one on and plays the entrance:
//
//   SCALE  local scale from `startScale` to 1, easing out, over `duration` seconds
//   POP    the same from `startScale`, overshooting a little before settling at 1
//   SLIDE  local position from rest + `slideFrom` (reference units) to rest, easing out
//   NONE   shown as it is
//
// Asking for the panel that is already shown (current and active) changes nothing, so a
// caller may ask every frame of a window without restarting the entrance. A current panel
// that someone else switched off counts as not shown: asking again brings it in afresh.
// Entrances run on real (unscaled) time, so they play in a paused game too; they advance in
// this component's Update, so keep the manager on an object that stays active.
//
// Panels are found by name among `panels`, then among the children of the manager's object.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace platform {

enum class PanelTransition { None, Scale, Pop, Slide };

class PanelManager : public Component {
public:
    std::vector<Ref<GameObject>> panels;
    PanelTransition transition = PanelTransition::Scale;
    float duration = 0.25f;
    float startScale = 0.92f;
    glm::vec3 slideFrom{0.0f, -120.0f, 0.0f};

    // Brings in the named panel; a name that is not found is logged and changes nothing.
    void Open(std::string_view name);
    void Open(GameObject* panel);
    // Operation "Open": the panel at that position of `panels`.
    void OpenAt(int index);
    // Switches the current panel off and restores its placement; nothing is current after.
    void CloseCurrent();

    GameObject* Current() const { return current_.Get(); }
    // True while the current panel's entrance is still playing.
    bool InTransition() const { return current_ && elapsed_ < duration; }

    void Update() override;

    static void Describe(TypeBuilder<PanelManager>& t);

private:
    GameObject* FindPanel(std::string_view name) const;
    void Restore();
    void Apply(float t);

    Ref<GameObject> current_;
    glm::vec3 restPosition_{0.0f};
    glm::vec3 restScale_{1.0f};
    float elapsed_ = 0.0f;
    std::int64_t openedFrame_ = -1;
    std::string lastMissing_;
};

// The easing curves of the entrances, for t in [0, 1].
float EaseOutCubic(float t);
float EaseOutBack(float t);

} // namespace platform
