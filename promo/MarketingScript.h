#pragma once
// The small store-facing screens of the game scene: the rate-us prompt, offered every third
// start until the player chooses to rate, and the cross-promotion poster that the ads
// controller shows when the remote document asks for it. One per scene; the latest created
// is `Instance`.
//
// The poster freezes the game (time scale 0) while it is up; closing it lets time run again
// only when the update dialog is not up too.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/RawImage.h"

class MarketingScript : public platform::Component {
public:
    static constexpr const char* kCountKey = "RateUsPopUpCountRovan";
    static constexpr const char* kCompleteKey = "RateUsCompleteRovan";
    static constexpr int32_t kCompleteValue = 123;
    static constexpr int32_t kStartsPerPrompt = 3;

    static platform::Ref<MarketingScript> Instance;

    platform::Ref<platform::RawImage> posterImage;
    platform::Ref<platform::GameObject> marketingCanvas;
    platform::Ref<platform::GameObject> rateUsObject;

    void Awake() override;
    // Counts this start towards the next rate-us prompt.
    void Start() override;

    // Rate now: remembered for good, the store page opens, the prompt closes.
    void RateUsAlert();
    void RateUsClose();
    void RateUsOpen();
    // A tap on the poster opens the promoted app's store link; both close the poster.
    void OnImageClick();
    void OnBackClick();

    bool PosterShowing() const;

    static void Describe(platform::TypeBuilder<MarketingScript>& t);

private:
    void ClosePoster();
};
