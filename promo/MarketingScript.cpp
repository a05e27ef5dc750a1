#include "promo/MarketingScript.h"

#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"
#include "promo/GoogleMobileAdsDemoScript.h"

platform::Ref<MarketingScript> MarketingScript::Instance;

void MarketingScript::Describe(platform::TypeBuilder<MarketingScript>& t) {
    t.Static("Instance", &MarketingScript::Instance);
    t.Field("posterImage", &MarketingScript::posterImage);
    t.Field("marketingCanvas", &MarketingScript::marketingCanvas);
    t.Field("rateUsObject", &MarketingScript::rateUsObject);
    t.Op("RateUsAlert", &MarketingScript::RateUsAlert);
    t.Op("RateUsClose", &MarketingScript::RateUsClose);
    t.Op("RateUsOpen", &MarketingScript::RateUsOpen);
    t.Op("OnImageClick", &MarketingScript::OnImageClick);
    t.Op("OnBackClick", &MarketingScript::OnBackClick);
}

void MarketingScript::Awake() {
    Instance = this;
    if (platform::GameObject* poster = marketingCanvas.Get()) {
        poster->SetActive(false);
    }
}

// The prompt comes at the 3rd, 6th, 9th ... start until the player rates; opening it sets
// the count back to 0.
void MarketingScript::Start() {
    platform::Settings& store = platform::Settings::Current();
    if (store.GetInt(kCompleteKey) != 0) {
        return;
    }
    const int32_t count = store.GetInt(kCountKey);
    // A damaged count cannot wrap around and stop the prompt for good.
    const int32_t next = count < 0 || count >= kStartsPerPrompt ? kStartsPerPrompt : count + 1;
    store.SetInt(kCountKey, next);
    if (store.GetInt(kCountKey) >= kStartsPerPrompt) {
        RateUsOpen();
    }
}

// Without a store page there is nothing to rate on: the count goes on as ever, but the
// prompt, whose Rate now would open that page, is not shown.
void MarketingScript::RateUsOpen() {
    platform::Settings::Current().SetInt(kCountKey, 0);
    if (GoogleMobileAdsDemoScript::applink().empty()) {
        platform::Log::Info("MarketingScript: no store page in this build; no rate-us prompt");
        return;
    }
    if (platform::GameObject* prompt = rateUsObject.Get()) {
        prompt->SetActive(true);
    }
}

void MarketingScript::RateUsAlert() {
    platform::Settings::Current().SetInt(kCompleteKey, kCompleteValue);
    platform::Device::OpenUrl(GoogleMobileAdsDemoScript::applink());
    RateUsClose();
}

void MarketingScript::RateUsClose() {
    if (platform::GameObject* prompt = rateUsObject.Get()) {
        prompt->SetActive(false);
    }
}

// The link comes from the remote document: OpenUrl hands on only http and https addresses
// (and, on a phone, its store applications' own) and refuses anything else with a warning.
void MarketingScript::OnImageClick() {
    if (GoogleMobileAdsDemoScript* ads = GoogleMobileAdsDemoScript::Instance.Get()) {
        platform::Device::OpenUrl(ads->applinkURLAndroid);
    }
    ClosePoster();
}

void MarketingScript::OnBackClick() {
    ClosePoster();
}

void MarketingScript::ClosePoster() {
    if (platform::GameObject* poster = marketingCanvas.Get()) {
        poster->SetActive(false);
    }
    GoogleMobileAdsDemoScript* ads = GoogleMobileAdsDemoScript::Instance.Get();
    if (ads != nullptr && !ads->UpdateDialogShowing()) {
        platform::Time::setTimeScale(1.0f);
    }
}

bool MarketingScript::PosterShowing() const {
    const platform::GameObject* poster = marketingCanvas.Get();
    return poster != nullptr && poster->ActiveInHierarchy();
}
