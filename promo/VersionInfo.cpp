#include "promo/VersionInfo.h"

#include "platform/device/Device.h"
#include "platform/time/Time.h"
#include "promo/GoogleMobileAdsDemoScript.h"
#include "promo/MarketingScript.h"

namespace {

bool NoStorePage() {
    return GoogleMobileAdsDemoScript::applink().empty();
}

// A build without a store page has nothing to update from, so a mandatory update cannot hold
// the player there: it shows as an optional one, with its cancel control.
bool Mandatory() {
    const GoogleMobileAdsDemoScript* ads = GoogleMobileAdsDemoScript::Instance.Get();
    return ads != nullptr && ads->isForceUpdate && !NoStorePage();
}

} // namespace

void VersionInfo::Describe(platform::TypeBuilder<VersionInfo>& t) {
    t.Field("updateButton", &VersionInfo::updateButton);
    t.Field("cancleButton", &VersionInfo::cancleButton);
    t.Op("OnUpdateClick", &VersionInfo::OnUpdateClick);
    t.Op("OnCancleClick", &VersionInfo::OnCancleClick);
}

void VersionInfo::OnEnable() {
    if (platform::UiRect* rect = updateButton.Get(); rect != nullptr && NoStorePage()) {
        rect->gameObject().SetActive(false);
    }
    if (!Mandatory()) {
        return;
    }
    if (platform::GameObject* cancel = cancleButton.Get()) {
        cancel->SetActive(false);
    }
    if (platform::UiRect* rect = updateButton.Get()) {
        rect->pivot = kMandatoryPivot;
    }
}

void VersionInfo::OnUpdateClick() {
    platform::Device::OpenUrl(GoogleMobileAdsDemoScript::applink());
    Answer();
}

void VersionInfo::OnCancleClick() {
    Answer();
}

// Runs in the mandatory case too: the dialog stays, but the game may go on under it.
void VersionInfo::Answer() {
    // Tested again here because a mandatory dialog has to survive a press of the update button.
    if (!Mandatory()) {
        gameObject().SetActive(false);
    }
    MarketingScript* marketing = MarketingScript::Instance.Get();
    if (marketing != nullptr && !marketing->PosterShowing()) {
        platform::Time::setTimeScale(1.0f);
    }
}
