#pragma once
// The update dialog, shown by the ads controller when the version document names another
// version than this build's. Update opens the game's store page; cancel closes the dialog.
// A mandatory update has no cancel, and update leaves the dialog up: it cannot be dismissed
// in that launch. The dialog freezes the game; answering it lets time run again only when
// the poster is not up too.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/UiRect.h"

class VersionInfo : public platform::Component {
public:
    // The update button's pivot in the mandatory case: centred, a tenth of its height above
    // its top edge, so it takes the place the two buttons shared.
    static constexpr glm::vec3 kMandatoryPivot{0.5f, 1.1f, 0.0f};

    platform::Ref<platform::UiRect> updateButton;
    platform::Ref<platform::GameObject> cancleButton;

    // Each time the dialog comes up.
    void OnEnable() override;

    void OnUpdateClick();
    void OnCancleClick();

    static void Describe(platform::TypeBuilder<VersionInfo>& t);

private:
    void Answer();
};
