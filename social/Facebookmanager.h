#pragma once
// Share-to-unlock. Share writes the game's picture to "shared img.png" in the cache folder
// and hands it, with the title and the store page, to the share sheet aimed at the Facebook
// app; a completed share stores the unlock ("unlockmine", "minelevel", "fbshare" = 2) and
// removes the share prompts and lock markers for good. Without the app a dialog asks for it
// and nothing is unlocked. Start re-applies the unlocked look on every later launch.

#include "platform/render/Image.h"
#include "platform/scene/Component.h"
#include "platform/scene/FieldTypes.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/share/Share.h"
#include "platform/time/Routine.h"

#include <string>
#include <vector>

class Facebookmanager : public platform::Component {
public:
    static constexpr const char* kTitle = "Skyreach! Love this game!";
    static constexpr const char* kTargetPackage = "com.facebook.katana";
    static constexpr const char* kPictureFile = "shared img.png";
    static constexpr const char* kDialogTitle = "Facebook";
    static constexpr const char* kDialogMessage =
        "You don't have installed facebook,Install facebook and share!";
    static constexpr const char* kDialogButton = "Ok";
    static constexpr int32_t kUnlocked = 2;

    std::vector<platform::Ref<platform::GameObject>> Locks;
    platform::Ref<platform::GameObject> fbButtonForShip;
    platform::Ref<platform::GameObject> FBCanvas;
    platform::Ref<platform::GameObject> FBCanvas2;
    // What `ss`, the shared picture, is drawn from (SharePicture.h).
    platform::TemplateRef ssPiece;
    platform::TemplateRef ssShip;

    static void Describe(platform::TypeBuilder<Facebookmanager>& t);

    void Start() override;
    void Share();
    void ShareResult(platform::ShareOutcome result, const std::string& shareTarget);
    void UnlockMode();

private:
    platform::Routine ShareCorutains();
    void ApplyUnlockedLook();
};
