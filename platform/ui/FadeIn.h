#pragma once
// An entrance for an element that someone else switches on (a card shown by game code rather
// than through a PanelManager): every time its object becomes active, the element and
// everything drawn under it fade in from transparent and scale from `startScale` to its rest
// scale, easing out, over `duration` seconds of real time, so it also plays in a frozen game.
// The first frame shows the start pose. The alphas are the ones each element has when the
// entrance starts; they are back exactly when it ends or the object is switched off.

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/Graphic.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace platform {

class FadeIn : public Component {
public:
    float duration = 0.25f;
    float startScale = 0.92f;

    static void Describe(TypeBuilder<FadeIn>& t);

    // True while the entrance plays.
    bool Playing() const { return playing_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Faded {
        Ref<Graphic> graphic;
        float alpha;
    };
    void Apply(float t);
    void Finish();

    std::vector<Graphic*> found_;
    std::vector<Faded> faded_;
    glm::vec3 restScale_{1.0f};
    float elapsed_ = 0.0f;
    std::int64_t startFrame_ = -1;
    bool playing_ = false;
};

} // namespace platform
