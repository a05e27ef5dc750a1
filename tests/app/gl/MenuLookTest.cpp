// The main menu looks as it did before the interface got a shader per kind of element, soft
// shadows baked into the atlas and batched draws. menu_look/ holds the main menu's panel as
// it was then (a copy, so that later changes to the Game scene's menu leave this test alone;
// its buttons lead nowhere) and main_menu.png, the picture the single all-in-one shader drew
// of it at 1280 x 720 under Xvfb's llvmpipe. Needs a display.

#include "platform/render/ImageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(MenuLook, TheMainMenuIsThePictureItWasWithinASmallTolerance) {
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "no display; tools/test.sh runs these under a virtual display";
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("skyreach-menu-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto shot = dir / "menu.png";
    // A script's frames are 1/60 s each, as the picture's were: the tunnel behind the menu
    // drifts by the same distance however long a loaded machine takes to draw them.
    const auto script = dir / "look.txt";
    std::ofstream(script) << "frames 4\nscreenshot " << shot.string() << "\n";
    const std::string command = std::string(SKYREACH_BINARY) +
                                " --quiet --settings :memory: --data " + dir.string() +
                                " --assets " + SKYREACH_SOURCE_DIR + "/tests/app/gl/menu_look" +
                                " --size 1280x720 --msaa 0 --script " + script.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    platform::Image now;
    platform::Image before;
    ASSERT_TRUE(platform::LoadImageFile(shot.string(), now));
    ASSERT_TRUE(platform::LoadImageFile(
        std::string(SKYREACH_SOURCE_DIR) + "/tests/app/gl/menu_look/main_menu.png", before));
    ASSERT_EQ(now.width, before.width);
    ASSERT_EQ(now.height, before.height);
    long long total = 0;
    int far = 0;
    int worst = 0;
    for (std::size_t i = 0; i < now.rgba.size(); i += 4) {
        int d = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            d = std::max(d, std::abs(int(now.rgba[i + c]) - int(before.rgba[i + c])));
        }
        total += d;
        far += d > 24 ? 1 : 0;
        worst = std::max(worst, d);
    }
    const double pixels = static_cast<double>(now.width) * now.height;
    // Edges may move by a fraction of a pixel's shade; nothing may appear, vanish or move.
    EXPECT_LT(static_cast<double>(total) / pixels, 0.5) << "mean difference per pixel";
    EXPECT_LT(far / pixels, 0.001) << far << " pixels differ by more than 24, worst " << worst;
    std::filesystem::remove_all(dir);
}

} // namespace
