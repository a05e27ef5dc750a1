// The install rule end to end: the build installed into a fresh prefix holds the program,
// its data and the desktop files, and the installed program runs a short script headless
// with its data found beside it, not in the source tree.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Installs the build with CMake into a temporary prefix, checks what landed there, then runs the
// installed binary on a script. RunCommand serves both steps: it returns the captured text and
// sets status to the exit code, or to -1 when the command cannot be started or does not exit
// normally. Read and PngSize turn installed files into values to compare. A failed install ends
// the test before the checks, and the script and data folder live under the prefix, so one removal
// at the end clears them too.
std::string RunCommand(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        out.append(buf.data(), n);
    }
    const int raw = ::pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// A file that cannot be opened reads as an empty string, so a missing one shows up as a failed
// search or a 0 by 0 picture.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Width and height from a PNG's header chunk.
std::pair<int, int> PngSize(const std::string& bytes) {
    // The signature takes 8 bytes with the letters at 1 to 3, and the first chunk's length and
    // type take 8 more. Width is therefore at 16 and height at 20, which needs 24 bytes in all.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) {
        return {0, 0};
    }
    auto be32 = [&](size_t at) {
        // char may be signed, so each byte is widened as unsigned before the shift. The bytes 00
        // 00 01 00 give 1 << 8 = 256.
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    return {be32(16), be32(20)};
}

TEST(Install, TheInstalledGameRunsWithItsDataBesideIt) {
    const fs::path prefix = fs::temp_directory_path() / ("skyreach-install-" + std::to_string(::getpid()));
    // Files left under the same process id by an earlier run could pass for installed ones.
    fs::remove_all(prefix);
    int status = -1;
    const std::string log = RunCommand(std::string(SKYREACH_CMAKE) + " --install " + SKYREACH_BUILD_DIR +
                                    " --prefix " + prefix.string() + " 2>&1",
                                status);
    ASSERT_EQ(status, 0) << log;

    const fs::path share = prefix / "share";
    for (const fs::path& file :
         {prefix / "bin" / "skyreach", share / "skyreach/assets/scenes/Game.json",
          share / "skyreach/assets/templates/t1t0.json", share / "skyreach/assets/sounds/click.wav",
          share / "skyreach/fonts/DejaVuSans.ttf", share / "skyreach/fonts/DejaVuSans-Bold.ttf"}) {
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    const std::string desktop = Read(share / "applications/com.example.skyreach.desktop");
    EXPECT_NE(desktop.find("\nCategories=Game;ArcadeGame;\n"), std::string::npos) << desktop;
    // The newlines on both sides force a whole-line match, so extra arguments after the program
    // name would fail.
    EXPECT_NE(desktop.find("\nExec=skyreach\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nIcon=com.example.skyreach\n"), std::string::npos);
    const std::string metainfo = Read(share / "metainfo/com.example.skyreach.metainfo.xml");
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">com.example.skyreach.desktop</launchable>"),
              std::string::npos);
    const auto [w, h] = PngSize(Read(share / "icons/hicolor/256x256/apps/com.example.skyreach.png"));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);

    const fs::path script = prefix / "script.txt";
    // Two frames give the start scene time to hand over to the scene that holds GamePlay.
    std::ofstream(script) << "frames 2\ncount GamePlay\nstatic MYSpawnManager.currMenuMode\n";
    const std::string out =
        RunCommand((prefix / "bin" / "skyreach").string() + " --headless --settings :memory: --data " +
                (prefix / "data").string() + " --script " + script.string() + " 2>&1",
            status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("count GamePlay = 1"), std::string::npos) << out;
    EXPECT_NE(out.find("assets from " + (share / "skyreach" / "assets").string()),
              std::string::npos)
        << out;
    fs::remove_all(prefix);
}

} // namespace
