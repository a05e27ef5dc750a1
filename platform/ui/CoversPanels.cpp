/*
 * Switches the covered panels off when this component is enabled and on when it is disabled,
 * whatever state they were in before.
 */
#include "platform/ui/CoversPanels.h"

namespace platform {

void CoversPanels::Describe(TypeBuilder<CoversPanels>& t) {
    t.Field("covered", &CoversPanels::covered);
}

void CoversPanels::OnEnable() {
    Show(false);
}

void CoversPanels::OnDisable() {
    Show(true);
}

void CoversPanels::Show(bool shown) {
    for (const Ref<GameObject>& panel : covered) {
        if (panel) {
            panel->SetActive(shown);
        }
    }
}

} // namespace platform
