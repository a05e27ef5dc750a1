/*
 * Carries a share from button press to stored unlock. Share starts a coroutine that writes the
 * picture and opens the share sheet; the sheet's callback reaches ShareResult, and only a
 * completed share goes on to UnlockMode. The unlock lives in the settings, where Start finds it
 * again and repeats the same visual change through ApplyUnlockedLook.
 */
#include "social/Facebookmanager.h"

#include "BuildConfig.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/render/ImageCodec.h"
#include "platform/scene/World.h"
#include "platform/settings/Settings.h"
#include "social/SharePicture.h"

#include <string_view>

namespace {

constexpr std::string_view kMineKey = "unlockmine";
constexpr std::string_view kMineLevelKey = "minelevel";
constexpr std::string_view kShareKey = "fbshare";

void Hide(const platform::Ref<platform::GameObject>& object) {
    if (object) {
        object->SetActive(false);
    }
}

} // namespace

void Facebookmanager::Describe(platform::TypeBuilder<Facebookmanager>& t) {
    t.Field("Locks", &Facebookmanager::Locks);
    t.Field("fbButtonForShip", &Facebookmanager::fbButtonForShip);
    t.Field("FBCanvas", &Facebookmanager::FBCanvas);
    t.Field("FBCanvas2", &Facebookmanager::FBCanvas2);
    t.Field("ssPiece", &Facebookmanager::ssPiece);
    t.Field("ssShip", &Facebookmanager::ssShip);
    t.Op("Share", &Facebookmanager::Share);
    t.Op("UnlockMode", &Facebookmanager::UnlockMode);
}

void Facebookmanager::Start() {
    // Only this one of the three stored keys decides the look at start.
    if (platform::Settings::Current().GetInt(kShareKey) == kUnlocked) {
        ApplyUnlockedLook();
    }
}

void Facebookmanager::ApplyUnlockedLook() {
    Hide(fbButtonForShip);
    Hide(FBCanvas);
    Hide(FBCanvas2);
    // Prompts are merely deactivated, while lock markers are destroyed. The check on each
    // reference skips empty slots.
    for (const platform::Ref<platform::GameObject>& lock : Locks) {
        if (lock) {
            platform::Destroy(lock.Get());
        }
    }
}

void Facebookmanager::Share() {
    StartCoroutine(ShareCorutains());
}

platform::Routine Facebookmanager::ShareCorutains() {
    // The rest runs once the current frame has ended, so the picture work is not done inside the
    // call to Share.
    co_await platform::WaitForEndOfFrame{};
    // The two parts are joined as they are, so the folder must already end in a separator.
    const std::string path = platform::Device::CacheFolder() + kPictureFile;
    const platform::Image& ss = SharePicture::Get(ssPiece, ssShip);
    const std::vector<std::uint8_t> png = platform::EncodePng(ss);
    if (png.empty()) {
        platform::Log::Warning("Facebookmanager: no share picture; " + path + " not written");
    } else {
        // The size is passed explicitly because PNG data contains zero bytes, which would end a
        // plain C string early.
        platform::Device::WriteWholeFile(
            path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    }

    platform::ShareSheet* sheet = platform::ShareSheet::Current();
    if (sheet != nullptr && sheet->IsAppInstalled(kTargetPackage)) {
        platform::ShareRequest request;
        request.title = kTitle;
        request.file = path;
        request.text = platform::Device::StorePage(); // no line at all without a store page
        request.target = kTargetPackage;
        // The callback holds a reference instead of a bare this, so it can tell whether the
        // component still exists.
        platform::Ref<Facebookmanager> self(this);
        request.done = [self](platform::ShareOutcome outcome, const std::string& target) {
            // The outcome comes later; the component may have gone with its scene.
            if (Facebookmanager* manager = self.Get()) {
                manager->ShareResult(outcome, target);
            }
        };
        // The request is moved away here and must not be used afterwards. Returning now keeps the
        // install dialog for the case where the app or the sheet is absent.
        sheet->Open(std::move(request));
        co_return;
    }
    if (platform::NativeDialog* dialog = platform::NativeDialog::Current()) {
        dialog->Show(kDialogTitle, kDialogMessage, kDialogButton,
                     [] { platform::Log::Info("OK Button pressed"); });
    } else {
        platform::Log::Warning("Facebookmanager: no share app and no dialog to say so");
    }
}

void Facebookmanager::ShareResult(platform::ShareOutcome result, const std::string& shareTarget) {
    platform::Log::Info(std::string("Share result: ") + platform::ShareOutcomeName(result) +
                        ", selected app: " + shareTarget);
    // Any other outcome is logged and leaves the settings untouched, so the player can try again.
    if (result == platform::ShareOutcome::Shared) {
        UnlockMode();
    }
}

void Facebookmanager::UnlockMode() {
    platform::Settings& store = platform::Settings::Current();
    store.SetInt(kMineKey, kUnlocked);
    store.SetInt(kMineLevelKey, kUnlocked);
    // UnlockManager reads this key at every press and compares it with its own kShareUnlocked, so
    // that constant and kUnlocked must both stay 2.
    store.SetInt(kShareKey, kUnlocked);
    ApplyUnlockedLook();
}
