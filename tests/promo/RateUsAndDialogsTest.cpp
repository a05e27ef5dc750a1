// The rate-us prompt over many starts of one settings file, and who freezes and releases the
// game among the poster, the update dialog and their controls.

#include "platform/settings/Settings.h"
#include "promo/PromoFixture.h"
#include "promo/VersionInfo.h"

namespace {

using promo_test::LaunchSetup;
using promo_test::PromoFixture;

class RateUs : public PromoFixture {
protected:
    void Start() {
        LaunchSetup setup;
        setup.settings = StorePath();
        Launch(setup);
    }
    int32_t Stored(const char* key) { return platform::Settings::Current().GetInt(key); }
};

TEST_F(RateUs, ThePromptComesEveryThirdStart) {
    const int32_t counts[] = {1, 2, 0, 1, 2, 0};
    for (int start = 1; start <= 6; ++start) {
        Start();
        EXPECT_EQ(Active("rateUsObject"), start % 3 == 0) << "start " << start;
        EXPECT_EQ(Stored(MarketingScript::kCountKey), counts[start - 1]) << "start " << start;
    }
}

TEST_F(RateUs, RatingNowEndsTheCycleForGood) {
    for (int start = 1; start <= 3; ++start) {
        Start();
    }
    ASSERT_TRUE(Active("rateUsObject"));
    Tap("RateNowButton");
    EXPECT_EQ(Stored(MarketingScript::kCompleteKey), 123);
    EXPECT_EQ(opened, std::vector<std::string>{GoogleMobileAdsDemoScript::applink()});
    EXPECT_FALSE(Active("rateUsObject"));
    for (int start = 4; start <= 9; ++start) {
        Start();
        EXPECT_FALSE(Active("rateUsObject")) << "start " << start;
        EXPECT_EQ(Stored(MarketingScript::kCountKey), 0);
    }
}

TEST_F(RateUs, LaterOnlyClosesThePrompt) {
    for (int start = 1; start <= 3; ++start) {
        Start();
    }
    Tap("LaterButton");
    EXPECT_FALSE(Active("rateUsObject"));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Stored(MarketingScript::kCountKey), 0);
    EXPECT_EQ(Stored(MarketingScript::kCompleteKey), 0);
}

// A build without a store page counts the starts as ever but offers no prompt whose Rate now
// would open nothing.
TEST_F(RateUs, WithoutAStorePageTheCountRunsAndNoPromptShows) {
    const int32_t counts[] = {1, 2, 0, 1};
    for (int start = 1; start <= 4; ++start) {
        LaunchSetup setup;
        setup.settings = StorePath();
        setup.storePage = "";
        Launch(setup);
        EXPECT_FALSE(Active("rateUsObject")) << "start " << start;
        EXPECT_EQ(Stored(MarketingScript::kCountKey), counts[start - 1]) << "start " << start;
    }
    EXPECT_TRUE(log.Contains("no store page in this build; no rate-us prompt"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(RateUs, QuittingRecordsTheInternetKey) {
    Start();
    platform::Settings::Current().SetInt("Interneton", 5);
    runtime->Quit();
    EXPECT_EQ(Stored("Interneton"), 0);
}

// The freeze table: each answer sets the time scale back to 1 only when the other screen
// that holds the game is down, and only when the component that knows about it exists.
class Dialogs : public PromoFixture {
protected:
    void SetUp() override { Launch(); }
    void Show(bool poster, bool dialog, bool mandatory = false) {
        Controller().isForceUpdate = mandatory;
        if (poster) {
            Object("marketingCanvas").SetActive(true);
        }
        if (dialog) {
            Object("updateVersionInfo").SetActive(true);
        }
        platform::Time::setTimeScale(0.0f);
    }
    VersionInfo& Dialog() { return *Object("updateVersionInfo").GetComponent<VersionInfo>(); }
    // The poster lies over the dialog, so with both up a player answers the poster first;
    // the dialog's answers are then given by their operations.
    void Press(const std::string& control) {
        if (Active("marketingCanvas") && control == "updateButton") {
            Dialog().OnUpdateClick();
        } else if (Active("marketingCanvas") && control == "cancleButton") {
            Dialog().OnCancleClick();
        } else {
            Tap(control);
        }
    }
};

TEST_F(Dialogs, EachAnswerReleasesTheGameOnlyWhenTheOtherIsDown) {
    struct Row {
        const char* control;
        bool poster;
        bool dialog;
        float after;
        bool opensLink;
    };
    const Row rows[] = {
        {"posterImage", true, false, 1.0f, true},
        {"posterImage", true, true, 0.0f, true},
        {"PosterBackButton", true, false, 1.0f, false},
        {"PosterBackButton", true, true, 0.0f, false},
        {"updateButton", false, true, 1.0f, true},
        {"updateButton", true, true, 0.0f, true},
        {"cancleButton", false, true, 1.0f, false},
        {"cancleButton", true, true, 0.0f, false},
    };
    Controller().applinkURLAndroid = "https://store.test/promoted";
    for (const Row& r : rows) {
        Object("marketingCanvas").SetActive(false);
        Object("updateVersionInfo").SetActive(false);
        opened.clear();
        Show(r.poster, r.dialog);
        Press(r.control);
        EXPECT_EQ(TimeScale(), r.after) << r.control << " poster " << r.poster;
        EXPECT_EQ(opened.size(), r.opensLink ? 1u : 0u) << r.control;
        const bool posterControl = std::string(r.control).find("poster") != std::string::npos ||
                                   std::string(r.control) == "PosterBackButton";
        EXPECT_FALSE(Active(posterControl ? "marketingCanvas" : "updateVersionInfo")) << r.control;
    }
}

TEST_F(Dialogs, UpdateThenPosterReleasesOnTheSecondAnswer) {
    Show(true, true);
    Press("cancleButton");
    EXPECT_EQ(TimeScale(), 0.0f);
    Tap("PosterBackButton");
    EXPECT_EQ(TimeScale(), 1.0f);
    // And the way a player meets them: the poster on top first, then the dialog.
    Show(true, true);
    Tap("PosterBackButton");
    EXPECT_EQ(TimeScale(), 0.0f);
    Tap("cancleButton");
    EXPECT_EQ(TimeScale(), 1.0f);
}

TEST_F(Dialogs, AMandatoryUpdateCannotBeDismissed) {
    Show(false, true, true);
    EXPECT_FALSE(Object("cancleButton").ActiveSelf());
    EXPECT_EQ(Object("updateButton").GetComponent<platform::UiRect>()->pivot,
              glm::vec3(0.5f, 1.1f, 0.0f));
    Tap("updateButton");
    EXPECT_EQ(opened, std::vector<std::string>{GoogleMobileAdsDemoScript::applink()});
    EXPECT_TRUE(Active("updateVersionInfo"));
    EXPECT_EQ(TimeScale(), 1.0f);
    // With the poster up the same press leaves the game held.
    Object("marketingCanvas").SetActive(true);
    platform::Time::setTimeScale(0.0f);
    Press("updateButton");
    EXPECT_EQ(TimeScale(), 0.0f);
}

// Nothing to update from: the update control is not shown, and a mandatory update, which
// would then have no control at all, keeps its cancel control and closes with it.
TEST_F(Dialogs, WithoutAStorePageTheUpdateControlIsNotShown) {
    for (const bool mandatory : {false, true}) {
        SCOPED_TRACE(mandatory ? "mandatory" : "optional");
        LaunchSetup setup;
        setup.storePage = "";
        Launch(setup);
        Show(false, true, mandatory);
        EXPECT_FALSE(Active("updateButton"));
        ASSERT_TRUE(Active("cancleButton"));
        Tap("cancleButton");
        EXPECT_FALSE(Active("updateVersionInfo"));
        EXPECT_EQ(TimeScale(), 1.0f);
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(Dialogs, WithoutTheOtherComponentTheGameStaysHeld) {
    Show(true, true);
    platform::DestroyImmediate(&Marketing().gameObject());
    Dialog().OnCancleClick();
    EXPECT_FALSE(Active("updateVersionInfo"));
    EXPECT_EQ(TimeScale(), 0.0f);
}

TEST_F(Dialogs, WithoutTheAdsControllerThePosterClosesButTheGameStaysHeld) {
    Show(true, false);
    platform::DestroyImmediate(&Controller().gameObject());
    Frames(1);
    Marketing().OnBackClick();
    EXPECT_FALSE(Active("marketingCanvas"));
    EXPECT_EQ(TimeScale(), 0.0f);
}

} // namespace
