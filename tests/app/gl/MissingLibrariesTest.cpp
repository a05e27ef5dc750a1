// The windowed game on a system where a library it opens on first use is missing or is not
// the one it expects: a stand-in of the same versioned name, holding none of its functions,
// is found first. Each feature then fails the way it fails without that library (no sound,
// with one line; a download with its usual error; a poster that counts as a download
// error), the others work, and the game runs its script and quits cleanly. A window is
// needed because the sound device opens only in the windowed game, after the first frame.

#include "common/LoopbackServer.h"
#include "platform/render/ImageCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if SKYREACH_LIBRARIES_ON_USE

namespace fs = std::filesystem;

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

std::string Poster() {
    platform::Image image;
    image.width = 16;
    image.height = 8;
    image.rgba.assign(16 * 8 * 4, 200);
    const std::vector<std::uint8_t> bytes = platform::EncodePng(image);
    return std::string(bytes.begin(), bytes.end());
}

TEST(MissingLibraries, EachFeatureFailsAsWithoutItAndTheGameRunsOn) {
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "no display; tools/test.sh runs these under a virtual display";
    }
    struct Case {
        const char* library;
        const char* line;    // the one line saying the library cannot be used
        const char* failure; // how the feature fails, as it does without the library
        int posterHits;      // the poster is fetched unless downloads fail
        bool sound;          // the (dummy) sound device opens
    };
    const Case cases[] = {
        {"libcurl.so.4", "http: libcurl cannot be used (", "Error : the network library did not start",
         0, true},
        {"libSDL2_mixer-2.0.so.0", "audio: no sound device (SDL_mixer cannot be used: ",
         "the game runs silent", 1, false},
        {"libSDL2_image-2.0.so.0", "SDL2_image cannot be used (",
         "error:the download is not a PNG or JPEG picture", 1, true},
    };
    const std::string poster = Poster();
    ASSERT_FALSE(poster.empty());
    std::atomic<int> posterHits{0};
    testing_support::LoopbackServer server([&](httplib::Server& s) {
        s.Get("/poster.png", [&](const httplib::Request&, httplib::Response& r) {
            ++posterHits;
            r.set_content(poster, "image/png");
        });
    });
    const std::string document = server.Url("/poster.png") + ",https://store.test/app,x,Neon Drift,true\n";
    testing_support::LoopbackServer documents([&](httplib::Server& s) {
        s.Get("/promo", [&](const httplib::Request&, httplib::Response& r) {
            r.set_content(document, "text/tab-separated-values");
        });
    });

    for (const Case& c : cases) {
        const fs::path standIn = fs::path(SKYREACH_STAND_IN_LIBRARIES) / c.library;
        ASSERT_TRUE(fs::exists(standIn / c.library)) << standIn;
        const fs::path dir = fs::temp_directory_path() /
                             ("skyreach-missing-" + std::to_string(::getpid()) + "-" + c.library);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "script.txt") << "frames 300\n";
        posterHits = 0;
        const std::string command =
            "LD_LIBRARY_PATH=" + standIn.string() + " SDL_AUDIODRIVER=dummy " + SKYREACH_BINARY +
            " --quiet --settings :memory: --data " + dir.string() + " --size 640x360 --promo-url " +
            documents.Url("/promo") + " --script " + (dir / "script.txt").string();
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.library;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.library;

        std::ifstream in(dir / "skyreach.log");
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Count(log, c.line), 1) << c.library << "\n" << log;
        EXPECT_NE(log.find(c.failure), std::string::npos) << c.library << "\n" << log;
        EXPECT_EQ(posterHits.load(), c.posterHits) << c.library << "\n" << log;
        EXPECT_EQ(log.find("audio: sound device open (dummy)") != std::string::npos, c.sound)
            << c.library << "\n" << log;
        fs::remove_all(dir);
    }
}

#endif

} // namespace
