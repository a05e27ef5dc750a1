/*
 * Registers the replacement words as a scene field, then copies them into the Text beside it on
 * Awake.
 */
#include "platform/ui/PhoneText.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiScreen.h"

namespace platform {

void PhoneText::Describe(TypeBuilder<PhoneText>& t) {
    t.Field("text", &PhoneText::text);
}

void PhoneText::Awake() {
    if (DesktopControlsShown()) {
        return;
    }
    // Without a Text nothing happens; a `text` left empty blanks the label.
    if (Text* label = gameObject().GetComponent<Text>()) {
        label->SetText(text);
    }
}

} // namespace platform
