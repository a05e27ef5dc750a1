// Share-to-unlock and the screen capture, through the scripted share sheet and dialog.

#include "SocialFixture.h"

#include "BuildConfig.h"
#include "platform/device/Device.h"
#include "platform/render/ImageCodec.h"
#include "platform/screen/Screen.h"
#include "social/Facebookmanager.h"
#include "social/MYFacebookmanager.h"

#include <filesystem>

namespace social_testing {
namespace {

// Each test calls Build to start the scene on env.store, asks for a share, then plays the user's
// part through the scripted sheet or dialog. The outcome is judged twice, by the stored keys and
// by what the scene shows, since either could change without the other.
class SharingTest : public SocialFixture {
protected:
    void SetUp() override {
        SocialFixture::SetUp();
        // The share's target app counts as installed by default; a test of the other path clears
        // this set before Build.
        sheet.installed.insert("com.facebook.katana");
        platform::Device::SetStorePages(kStorePage, "");
    }
    void TearDown() override {
        // The store pages are set through static calls and so outlive the fixture; without this,
        // later tests in the process would see the test address.
        platform::Device::SetStorePages(platform::build::kStorePageUrl,
                                        platform::build::kDeveloperPageUrl);
        SocialFixture::TearDown();
    }
    static constexpr const char* kStorePage = "https://store.test/skyreach";
    // The prompts and the ship button still offer the share, and both locks are there.
    bool LockedLook() {
        // This is not the negation of UnlockedLook: if only MineLock were gone, both would return
        // false, so a half-applied unlock fails whichever look a test expects.
        return Object("FBCanvas").ActiveSelf() && Object("FBCanvas2").ActiveSelf() &&
               Object("FBShipButton").ActiveSelf() && world->FindAny("MineLock") != nullptr &&
               Object("Item1").transform().FindChild("Lock") != nullptr;
    }
    bool UnlockedLook() {
        return !Object("FBCanvas").ActiveSelf() && !Object("FBCanvas2").ActiveSelf() &&
               !Object("FBShipButton").ActiveSelf() && world->FindAny("MineLock") == nullptr &&
               Object("Item1").transform().FindChild("Lock") == nullptr;
    }
    // Leaves the share pending: after the frame the request is in sheet.opened, or the dialog is
    // in dialog.shown, and the test decides how it ends.
    void Share() {
        Get<Facebookmanager>("Facebookmanager").Share();
        Frames(1); // the routine waits for the end of the frame
    }
    bool KeysUnlocked() {
        return env.store.GetInt("unlockmine") == 2 && env.store.GetInt("minelevel") == 2 &&
               env.store.GetInt("fbshare") == 2;
    }
    std::filesystem::path Picture() const { return dir / "cache" / "shared img.png"; }
};

TEST_F(SharingTest, FreshInstallKeepsTheScenesLocks) {
    Build();
    Frames(2);
    EXPECT_TRUE(LockedLook());
    EXPECT_FALSE(env.store.HasKey("fbshare"));
}

TEST_F(SharingTest, ACompletedShareUnlocksForGood) {
    Build();
    Share();
    ASSERT_EQ(sheet.opened.size(), 1u);
    const platform::ShareRequest& request = sheet.opened.back();
    EXPECT_EQ(request.title, "Skyreach! Love this game!");
    // The text is the page given to Device in SetUp, which shows that the share reads it from
    // there when it runs.
    EXPECT_EQ(request.text, kStorePage);
    EXPECT_EQ(request.target, "com.facebook.katana");
    EXPECT_EQ(request.file, Picture().string());
    // The picture is the game's own render with its title: a real PNG of the screen's size.
    platform::Image picture;
    ASSERT_TRUE(platform::LoadImageFile(request.file, picture));
    EXPECT_EQ(picture.width, platform::Screen::Width());
    EXPECT_TRUE(LockedLook()) << "nothing changes before the outcome";

    // Completing also takes the request out of sheet.opened, which is why later tests count one
    // open request after a second share.
    ASSERT_TRUE(sheet.Complete(platform::ShareOutcome::Shared, "com.facebook.katana"));
    Frames(1);
    EXPECT_TRUE(log.Contains("Share result: Shared, selected app: com.facebook.katana"));
    EXPECT_TRUE(KeysUnlocked());
    EXPECT_TRUE(UnlockedLook());

    // The scene is built anew, so its locks can be gone only because the stored keys were read
    // back.
    Build(); // a relaunch on the same store
    Frames(1);
    EXPECT_TRUE(UnlockedLook());
}

TEST_F(SharingTest, OtherOutcomesChangeNothing) {
    for (const auto outcome : {platform::ShareOutcome::NotShared, platform::ShareOutcome::Undetermined}) {
        SCOPED_TRACE(platform::ShareOutcomeName(outcome));
        // Build keeps whatever the store holds, so each outcome needs an empty one to start from
        // the locked state.
        env.store = platform::MemorySettings();
        log.Clear();
        Build();
        Share();
        ASSERT_TRUE(sheet.Complete(outcome, ""));
        Frames(1);
        EXPECT_TRUE(log.Contains(std::string("Share result: ") + platform::ShareOutcomeName(outcome) +
                                 ", selected app: "));
        // HasKey is stricter than comparing values: it also catches a key written with a locked
        // value.
        EXPECT_FALSE(env.store.HasKey("fbshare"));
        EXPECT_FALSE(env.store.HasKey("unlockmine"));
        EXPECT_TRUE(LockedLook());
        // The prompt still offers the share.
        Share();
        EXPECT_EQ(sheet.opened.size(), 1u);
        // The second share is never completed. Left in the list, it would make the next outcome's
        // final count 2 instead of 1.
        sheet.opened.clear();
    }
}

TEST_F(SharingTest, WithoutTheAppADialogAsksForItAndThePictureIsWrittenAnyway) {
    sheet.installed.clear();
    Build();
    Share();
    EXPECT_TRUE(sheet.opened.empty());
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].title, "Facebook");
    EXPECT_EQ(dialog.shown[0].message, "You don't have installed facebook,Install facebook and share!");
    EXPECT_EQ(dialog.shown[0].button, "Ok");
    // The picture is therefore written whether or not the app is found.
    EXPECT_TRUE(std::filesystem::exists(Picture()));
    ASSERT_TRUE(dialog.Press());
    EXPECT_TRUE(log.Contains("OK Button pressed"));
    EXPECT_FALSE(env.store.HasKey("fbshare"));
    EXPECT_TRUE(LockedLook());
}

TEST_F(SharingTest, ASecondShareRewritesTheSameUnlock) {
    Build();
    Share();
    sheet.Complete(platform::ShareOutcome::Shared, "com.facebook.katana");
    Frames(1);
    // With the first picture deleted, the file found below can only come from the second share.
    std::filesystem::remove(Picture());
    // By now the locks are gone and the keys are set, so completing this share runs the unlock
    // with nothing left to remove.
    Share();
    ASSERT_EQ(sheet.opened.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(Picture())) << "every share writes the picture again";
    sheet.Complete(platform::ShareOutcome::Shared, "com.facebook.katana");
    Frames(1);
    EXPECT_TRUE(KeysUnlocked());
    EXPECT_TRUE(UnlockedLook());
}

// The capture is of the screen as drawn: after a resize the second one has the new size, and
// only it is kept.
TEST_F(SharingTest, PopTwiceKeepsTheSecondCapture) {
    Build();
    Get<MYFacebookmanager>("Facebookmanager").pop();
    Frames(1);
    const std::filesystem::path file = dir / "data" / "image";
    platform::Image first;
    ASSERT_TRUE(platform::LoadImageFile(file.string(), first));
    EXPECT_EQ(first.width, 64);
    platform::Screen::SetSize(48, 30);
    // One frame has to be drawn at 48 by 30 before the capture is requested.
    Frames(1);
    Get<MYFacebookmanager>("Facebookmanager").pop();
    Frames(1);
    platform::Image second;
    // The same path is read again, so a capture saved under another name would leave the old width
    // of 64 here and fail.
    ASSERT_TRUE(platform::LoadImageFile(file.string(), second));
    EXPECT_EQ(second.width, 48);
    EXPECT_EQ(second.height, 30);
}

} // namespace
} // namespace social_testing
