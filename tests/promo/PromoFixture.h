#pragma once
// The real Game scene, headless, for the ads controller and the promotion screens: the
// scripted ad service (or the built-in video), the remote documents at the addresses a test
// gives, the application version it pins, a record of the addresses opened and of the log.

#include "app/Runtime.h"
#include "common/Controls.h"
#include "platform/ads/scripted/ScriptedAds.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UiRect.h"
#include "promo/GoogleMobileAdsDemoScript.h"
#include "promo/MarketingScript.h"
#include "session/MYSpawnManager.h"
#include "ship/MYPlayerScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace promo_test {

struct LaunchSetup {
    std::string promoUrl; // empty: no document (the request fails at once)
    std::string versionUrl;
    std::string appVersion = "1.0.7";
    std::string settings = ":memory:";
    bool builtInVideo = false; // the desktop's own video instead of the scripted service
    // The store pages of the run; the build's own may be empty.
    std::string storePage = "https://store.test/skyreach";
    std::string developerPage = "https://store.test/maker";
};

class PromoFixture : public ::testing::Test {
protected:
    PromoFixture() {
        dir_ = std::filesystem::temp_directory_path() /
               ("skyreach-promo-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        platform::Device::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    ~PromoFixture() override {
        runtime.reset();
        platform::Device::SetUrlOpener({});
        platform::Device::SetAppVersion("");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string StorePath() const { return (dir_ / "settings.db").string(); }

    void Launch(const LaunchSetup& setup = {}) {
        runtime.reset();
        ads = nullptr;
        RuntimeOptions options = HeadlessGameOptions();
        options.assets = SKYREACH_ASSETS_DIR;
        options.dataFolder = (dir_ / "data").string();
        options.settings = setup.settings;
        options.promoUrlGiven = true;
        options.promoUrl = setup.promoUrl;
        options.versionUrlGiven = true;
        options.versionUrl = setup.versionUrl;
        options.storePagesGiven = true;
        options.storePage = setup.storePage;
        options.developerPage = setup.developerPage;
        platform::Device::SetAppVersion(setup.appVersion);
        runtime = std::make_unique<Runtime>(options);
        if (!setup.builtInVideo) {
            auto scripted = std::make_unique<platform::ScriptedAds>();
            ads = scripted.get();
            runtime->UseAds(std::move(scripted));
        }
        std::string error;
        ASSERT_TRUE(runtime->Start(error)) << error;
        runtime->Silent()->SetRecording(true);
        Frames(2);
    }

    void Frames(int n) { runtime->RunFrames(n); }
    // Frames until `done` holds, letting the loopback server's threads run between them.
    bool FramesUntil(const std::function<bool()>& done, int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            runtime->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    platform::GameObject& Object(const std::string& name) {
        platform::GameObject* o = runtime->World().FindAny(name);
        if (o == nullptr) {
            throw std::runtime_error("no object " + name);
        }
        return *o;
    }
    bool Active(const std::string& name) { return Object(name).ActiveInHierarchy(); }
    GoogleMobileAdsDemoScript& Controller() { return *GoogleMobileAdsDemoScript::Instance; }
    MarketingScript& Marketing() { return *MarketingScript::Instance; }
    MYPlayerScript& Ship() { return *MYPlayerScript::Instance; }
    float TimeScale() const { return platform::Time::timeScale(); }
    bool AudioPaused() const { return platform::Audio::Current().GlobalPause(); }
    int Heard(const std::string& event) const {
        int n = 0;
        for (const std::string& e : runtime->Silent()->Recorded()) {
            n += e == event ? 1 : 0;
        }
        return n;
    }
    int GameOvers() const { return Heard("play crash"); }

    // Presses a control as a finger does: down and up over the middle of its rect.
    void Tap(const std::string& name) {
        std::string why;
        ASSERT_TRUE(testing_support::TapControl(*runtime, name, why)) << why;
    }

    // A Survival run, flying once the first countdown is over.
    void StartFlying() {
        Tap("PlayButton");
        Tap("SurvivalButton");
        Frames(6 * 60 + 30);
    }
    // A deadly block just ahead of the ship: the physics contact crashes it.
    void CrashAhead() {
        platform::GameObject* block = runtime->World().CreateObject("T1O0");
        block->SetTag("MyFinish");
        block->SetLayer(15);
        block->AddComponent<platform::BoxCollider>()->size = {30.0f, 30.0f, 2.0f};
        block->transform().SetPosition(Object("Player").transform().Position() +
                                       glm::vec3(0.0f, 0.0f, 12.0f));
        FramesUntil([this] { return Active("ContinueOffer") || MYSpawnManager::currMenuMode == 2; },
                    120);
    }

    platform::LogCapture log;
    std::vector<std::string> opened;
    std::unique_ptr<Runtime> runtime;
    platform::ScriptedAds* ads = nullptr;

private:
    std::filesystem::path dir_;
};

} // namespace promo_test
