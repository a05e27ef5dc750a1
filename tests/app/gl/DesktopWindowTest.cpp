// The desktop game in a real window: it opens, draws the scene and closes cleanly. Needs a
// display (the test command runs the tests under a virtual one).

#include "platform/render/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(DesktopWindow, OpensDrawsTheSceneAndCloses) {
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "no display"
               << "; tools/test.sh runs these under a virtual display";
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("skyreach-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto shot = dir / "frame.png";
    const std::string command = std::string(SKYREACH_BINARY) +
                                " --quiet --settings :memory: --data " + dir.string() +
                                " --size 640x360 --frames 20 --screenshot " + shot.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    platform::Image image;
    ASSERT_TRUE(platform::LoadImageFile(shot.string(), image));
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 360);
    // The placeholder scene shows neon-cyan ribs on a dark tunnel: both must be on screen.
    int cyan = 0;
    int dark = 0;
    for (int y = 0; y < image.height; y += 2) {
        for (int x = 0; x < image.width; x += 2) {
            const std::uint8_t* p = image.Pixel(x, y);
            cyan += (p[0] < 60 && p[1] > 160 && p[2] > 180) ? 1 : 0;
            dark += (p[0] < 30 && p[1] < 30 && p[2] < 40) ? 1 : 0;
        }
    }
    EXPECT_GT(cyan, 200);
    EXPECT_GT(dark, 20000);
    // The first picture on screen is logged with how long each step of start-up took.
    std::ifstream log(dir / "skyreach.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("start-up: first frame presented at "), std::string::npos) << text;
    EXPECT_NE(text.find("window and context"), std::string::npos) << text;
    std::filesystem::remove_all(dir);
}

} // namespace
