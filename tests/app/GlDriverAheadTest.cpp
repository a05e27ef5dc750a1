// The GL libraries the desktop game loads ahead of its window: only those the window's own
// loaders would load, found where Mesa's loader looks, and a driver the window does not use
// is told apart from the one loaded ahead by the file, not by its name.

#include "app/GlDriverAhead.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

EnvironmentLookup Environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> const char* {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

TEST(GlDriverAhead, LoadsOnlyWhatAnX11WindowsLoadersWouldLoad) {
    const std::vector<GlLibraryLoad> mesa = {{"libGL.so.1", RTLD_NOW | RTLD_LOCAL},
                                             {"libGLX_mesa.so.0", RTLD_LAZY}};
    struct Case {
        const char* videoDriver;
        std::map<std::string, std::string> environment;
        bool loads;
        bool otherVendorDriver = false;
    };
    const Case cases[] = {
        {"x11", {}, true},
        {"x11", {{"__GLX_VENDOR_LIBRARY_NAME", "mesa"}}, true},
        {"x11", {{"SDL_VIDEO_GL_DRIVER", ""}}, true},
        {"x11", {{"SDL_VIDEO_X11_FORCE_EGL", "0"}}, true},
        // Wayland and KMS windows go through EGL; an unknown driver loads nothing either.
        {"wayland", {}, false},
        {"KMSDRM", {}, false},
        {"", {}, false},
        {"x11", {{"SDL_VIDEO_X11_FORCE_EGL", "1"}}, false},
        // The player named another GL library, or another GLX vendor.
        {"x11", {{"SDL_VIDEO_GL_DRIVER", "/opt/gl/libGL.so.1"}}, false},
        {"x11", {{"__GLX_VENDOR_LIBRARY_NAME", "nvidia"}}, false},
        // Another vendor's kernel driver is loaded: its X server names that vendor for GLX,
        // unless the player chose Mesa's.
        {"x11", {}, false, true},
        {"x11", {{"__GLX_VENDOR_LIBRARY_NAME", "mesa"}}, true, true},
    };
    for (const Case& c : cases) {
        const auto loads =
            GlLibrariesAhead(c.videoDriver, Environment(c.environment), c.otherVendorDriver);
        EXPECT_EQ(loads, c.loads ? mesa : std::vector<GlLibraryLoad>{}) << c.videoDriver;
    }
}

TEST(GlDriverAhead, LooksForTheDriverWhereMesasLoaderLooks) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {{}, {"/opt/gl/lib/dri"}},
        {{{"LIBGL_DRIVERS_PATH", "/opt/mesa/dri"}}, {"/opt/mesa/dri"}},
        {{{"LIBGL_DRIVERS_PATH", "/a::/b:"}}, {"/a", "/b"}},
        {{{"LIBGL_DRIVERS_PATH", ""}}, {"/opt/gl/lib/dri"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DriverFolders(Environment(c.environment), "/opt/gl/lib"), c.folders);
    }
    EXPECT_TRUE(DriverFolders(Environment({}), "").empty());
}

// Driver files in a folder of their own: one, a second name of the same file, another file.
class DriversMapped : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "swrast_dri.so") << "one driver";
        std::filesystem::create_hard_link(dir / "swrast_dri.so", dir / "iris_dri.so");
        std::ofstream(dir / "other_dri.so") << "another driver";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Line(const std::string& file) const {
        return "7f00-7f10 r-xp 00000000 08:01 1234 " + (dir / file).string() + "\n";
    }

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("skyreach-dri-" + std::to_string(::getpid()));
};

TEST_F(DriversMapped, AreToldByTheFileNotTheName) {
    const std::string ahead = (dir / "swrast_dri.so").string();
    const std::string maps = Line("swrast_dri.so") + Line("swrast_dri.so") + Line("iris_dri.so") +
                             "7f20-7f30 rw-p 00000000 00:00 0 [heap]\n" +
                             "7f30-7f40 r--p 00000000 08:01 99 /usr/lib/libGLX_mesa.so.0\n" +
                             "7f40-7f50 rw-p 00000000 00:00 0\n";
    EXPECT_TRUE(DriversOtherThan(maps, ahead).empty());
    const std::string other = (dir / "other_dri.so").string();
    EXPECT_EQ(DriversOtherThan(maps + Line("other_dri.so") + Line("other_dri.so"), ahead),
              std::vector<std::string>{other});
    // A driver loaded ahead that is gone is no proof of anything mapped being it.
    EXPECT_EQ(DriversOtherThan(Line("swrast_dri.so"), (dir / "gone_dri.so").string()),
              std::vector<std::string>{ahead});
}

} // namespace
