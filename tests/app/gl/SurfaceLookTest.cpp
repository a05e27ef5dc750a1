// The Game scene's 3D pass looks as it did when one program shaded every surface: the main
// menu with its tunnel behind it, and a run in flight in each theme, each drawn twice in the
// same frame, once with the game's shading (a program per kind of surface) and once with the
// old single program (common/OneProgramShading), and the two pictures compared; and the
// same scenes drawn with and without what the fog hides. Needs a display.

#include "app/Runtime.h"
#include "common/AutopilotScope.h"
#include "common/OneProgramShading.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/gl/GlOffscreenContext.h"
#include "platform/render/gl/GlRenderer.h"
#include "session/MYSpawnManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct LookCase {
    const char* name;
    int theme;   // of the run; below 0: no run, the main menu
    int seconds; // of flight before the picture, so what shows is of that theme
};

class SurfaceLookTest : public testing::TestWithParam<LookCase> {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            FAIL() << "no display; tools/test.sh runs these under a virtual display";
        }
        std::string error;
        context_ = platform::GlOffscreenContext::Open(kWidth, kHeight, error);
        ASSERT_NE(context_, nullptr) << error;
        dir_ = std::filesystem::temp_directory_path() /
               ("skyreach-surface-look-" + std::to_string(::getpid()));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The Game scene in the GL renderer, started and at its main menu, flown by the
    // autopilot once a run starts.
    void StartGame() {
        RuntimeOptions options = HeadlessGameOptions();
        options.screenWidth = kWidth;
        options.screenHeight = kHeight;
        options.dataFolder = dir_.string();
        runtime_ = std::make_unique<Runtime>(options);
        auto created = platform::GlRenderer::Create();
        ASSERT_NE(created, nullptr);
        renderer_ = created.get();
        runtime_->UseRenderer(std::move(created));
        std::string error;
        ASSERT_TRUE(runtime_->Start(error)) << error;
        autopilot_.emplace();
        runtime_->RunFrames(2);
    }

    // From the main menu of a started runtime: a Survival run in the case's theme, if it has
    // one, then the case's seconds.
    static void Fly(Runtime& runtime, const LookCase& c) {
        if (c.theme >= 0) {
            auto* controller = runtime.World().Find("GamePlay")->GetComponent<MYSpawnManager>();
            ASSERT_NE(controller, nullptr);
            controller->PlayClick();
            controller->SurvivalMode();
            controller->currTheme = c.theme;
        }
        runtime.RunFrames(60 * c.seconds);
    }

    std::unique_ptr<platform::GlOffscreenContext> context_;
    std::filesystem::path dir_;
    std::unique_ptr<Runtime> runtime_; // before the context goes
    platform::GlRenderer* renderer_ = nullptr;
    std::optional<testing_support::AutopilotScope> autopilot_;
};

struct Difference {
    double mean = 0.0; // per pixel, largest channel, in 0..255
    double farShare = 0.0;
    int worst = 0;
};

Difference Compare(const platform::Image& a, const platform::Image& b) {
    long long total = 0;
    int far = 0;
    int worst = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int d = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            d = std::max(d, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        }
        total += d;
        far += d > 24 ? 1 : 0;
        worst = std::max(worst, d);
    }
    const double pixels = static_cast<double>(a.width) * a.height;
    return {static_cast<double>(total) / pixels, far / pixels, worst};
}

// Distinct colours in the picture, up to a limit: a picture of the tunnel has many, an empty
// or failed one a few.
int Colours(const platform::Image& image, int enough) {
    std::vector<std::uint32_t> seen;
    for (std::size_t i = 0; i < image.rgba.size() && static_cast<int>(seen.size()) < enough;
         i += 4 * 7) {
        const std::uint32_t c = image.rgba[i] | image.rgba[i + 1] << 8 | image.rgba[i + 2] << 16;
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) {
            seen.push_back(c);
        }
    }
    return static_cast<int>(seen.size());
}

TEST_P(SurfaceLookTest, TheSceneIsThePictureTheSingleProgramDraws) {
    const LookCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartGame());
    Runtime& runtime = *runtime_;
    platform::GlRenderer& renderer = *renderer_;
    ASSERT_NO_FATAL_FAILURE(Fly(runtime, c));

    platform::RenderSystem* system = platform::RenderSystem::Current();
    ASSERT_NE(system, nullptr);
    platform::Image now;
    ASSERT_TRUE(system->RenderToImage(1, now));
    const int programs = renderer.Shading().ProgramCount();
    auto reference = std::make_unique<testing_support::OneProgramShading>();
    ASSERT_TRUE(reference->Init());
    auto own = renderer.SwapShading(std::move(reference));
    platform::Image before;
    ASSERT_TRUE(system->RenderToImage(1, before));
    renderer.SwapShading(std::move(own));

    ASSERT_EQ(now.width, before.width);
    ASSERT_EQ(now.height, before.height);
    // The menu's tunnel is of one kind of surface, a run's of several.
    EXPECT_GE(programs, c.theme >= 0 ? 2 : 1) << "the scene's surfaces are of several kinds";
    EXPECT_GE(Colours(before, 100), 100) << "the reference picture shows a scene";
    const Difference d = Compare(now, before);
    std::cout << c.name << ": mean difference " << d.mean << ", " << d.farShare * 100.0
              << " % of pixels off by more than 24, worst " << d.worst << "\n";
    // Both draw the same triangles, so only rounding of the shading may tell them apart.
    EXPECT_LT(d.mean, 0.05) << "mean difference per pixel";
    EXPECT_LE(d.worst, 4) << "largest difference of a channel";
    EXPECT_LT(d.farShare, 0.0005) << "share of pixels off by more than 24, worst " << d.worst;
}

// What the fog hides is not drawn, and the picture stays the same to one level of a channel:
// drawn once with fog culling and once without, in the same frame. The game lays its tunnel
// only about as far as its fog hides everything, so the fog is made three times as thick here
// (nothing is hidden nearer than about 98 units): most of the tunnel then lies where the
// culling applies, and a surface wrongly left out would show.
TEST_P(SurfaceLookTest, WhatTheFogHidesIsLeftOutAndThePictureStaysTheSame) {
    const LookCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartGame());
    Runtime& runtime = *runtime_;
    platform::GlRenderer& renderer = *renderer_;
    platform::GameObject* view = runtime.World().FindAny("View");
    ASSERT_NE(view, nullptr);
    auto* camera = view->GetComponent<platform::Camera>();
    ASSERT_NE(camera, nullptr);
    camera->fogDensity *= 3.0f;
    renderer.CullFogged(false);
    ASSERT_NO_FATAL_FAILURE(Fly(runtime, c));
    const int culledWithout = renderer.LastFrameStats().culled;

    platform::RenderSystem* system = platform::RenderSystem::Current();
    ASSERT_NE(system, nullptr);
    platform::Image everything;
    ASSERT_TRUE(system->RenderToImage(1, everything));
    renderer.CullFogged(true);
    platform::Image culled;
    ASSERT_TRUE(system->RenderToImage(1, culled));
    runtime.RunFrames(1);
    const int culledWith = renderer.LastFrameStats().culled;

    EXPECT_GE(culledWith, culledWithout + 10) << "the thick fog hides much of the tunnel";
    EXPECT_GE(Colours(everything, 100), 100) << "the reference picture shows a scene";
    const Difference d = Compare(everything, culled);
    std::cout << c.name << ": " << culledWith - culledWithout << " more left out, worst " << d.worst
              << ", mean " << d.mean << "\n";
    EXPECT_LE(d.worst, 1) << "largest difference of a channel";
}

INSTANTIATE_TEST_SUITE_P(MenuAndThemes, SurfaceLookTest,
                         testing::Values(LookCase{"menu", -1, 2}, LookCase{"theme0", 0, 9},
                                         LookCase{"theme1", 1, 9}, LookCase{"theme2", 2, 9}),
                         [](const testing::TestParamInfo<LookCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
