#pragma once
// A panel that covers others without drawing over them: while its object is on, the panels in
// `covered` are switched off, and they come back when it goes off. For a screen whose backdrop
// is drawn by a camera under the whole interface (the ship shop's live models), which therefore
// cannot hide what lies under it with an opaque veil. However the panel is opened or closed
// (a button, a back key, a call), the covered panels follow.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

#include <vector>

namespace platform {

class CoversPanels : public Component {
public:
    std::vector<Ref<GameObject>> covered;

    static void Describe(TypeBuilder<CoversPanels>& t);
    void OnEnable() override;
    void OnDisable() override;

private:
    void Show(bool shown);
};

} // namespace platform
