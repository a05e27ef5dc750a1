// The two remote documents, fetched by the ads controller from a real server on loopback:
// what each body makes the game store and do, in the order the requests are made, and what
// failures leave behind.

#include "common/LoopbackServer.h"
#include "platform/net/Http.h"
#include "platform/render/ImageCodec.h"
#include "platform/ui/RawImage.h"
#include "promo/PromoFixture.h"

#include <atomic>
#include <mutex>

namespace {

using promo_test::LaunchSetup;
using promo_test::PromoFixture;

// Serves the two documents and the poster; what it serves is set before each launch.
class DocumentServer {
public:
    // The handlers run on the server's threads, beside the test's own. The counters are therefore
    // atomic, and the two document bodies go out through Answer, which locks.
    DocumentServer()
        : server_([this](httplib::Server& s) {
              s.Get("/promo", [this](const httplib::Request& q, httplib::Response& r) {
                  Answer(q, r, promoHits, promoStatus, promoBody);
              });
              s.Get("/version", [this](const httplib::Request& q, httplib::Response& r) {
                  Answer(q, r, versionHits, versionStatus, versionBody);
              });
              s.Get("/poster.png", [this](const httplib::Request&, httplib::Response& r) {
                  ++posterHits;
                  r.set_content(Png(), "image/png");
              });
              s.Get("/bomb.png", [this](const httplib::Request&, httplib::Response& r) {
                  ++posterHits;
                  r.set_content(Bomb(), "image/png");
              });
              // Sent with a good status and a picture's content type, so the failure has to come
              // from decoding the bytes.
              s.Get("/words.png", [this](const httplib::Request&, httplib::Response& r) {
                  ++posterHits;
                  r.set_content("these are words, not a picture", "image/png");
              });
          }) {}

    std::string Url(const std::string& path) const { return server_.Url(path); }
    // Also zeroes the counts and puts both statuses back to 200. Hit counts therefore belong to
    // the latest launch, and a test that wants an error status must set it after this call.
    void Serve(std::string promo, std::string version) {
        std::lock_guard<std::mutex> lock(mutex_);
        promoBody = std::move(promo);
        versionBody = std::move(version);
        promoHits = versionHits = posterHits = 0;
        promoStatus = versionStatus = 200;
        queries.clear();
    }

    std::atomic<int> promoHits{0}, versionHits{0}, posterHits{0};
    std::atomic<int> promoStatus{200}, versionStatus{200};
    std::vector<std::string> queries;

private:
    // The body comes by reference and is read under the lock, so a reply never mixes with a Serve
    // that is replacing it.
    void Answer(const httplib::Request& q, httplib::Response& r, std::atomic<int>& hits,
                std::atomic<int>& status, const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits;
        // An absent parameter is recorded as an empty string, so a request without it still adds
        // an entry.
        queries.push_back(q.get_param_value("output"));
        r.status = status;
        r.set_content(body, "text/tab-separated-values");
    }
    static std::string Png() {
        platform::Image image;
        image.width = 8;
        image.height = 4;
        // Four bytes a pixel, 128 in all. Width and height differ so that a mix-up of the two
        // would show in marketingTextureSize.
        image.rgba.assign(8 * 4 * 4, 255);
        const std::vector<std::uint8_t> bytes = platform::EncodePng(image);
        return std::string(bytes.begin(), bytes.end());
    }

    // A small picture whose header claims 16384 x 16384 pixels, gigabytes once decoded.
    static std::string Bomb() {
        std::string png = Png();
        // A PNG has an 8-byte signature, then the first chunk's length and type at 4 bytes each,
        // so the width starts at byte 16 and the height at byte 20. Both are big-endian: 00 00 40
        // 00 is 0x4000, or 16384.
        for (const size_t at : {size_t{16}, size_t{20}}) {
            // The length is given because the literal begins with a NUL, where a plain C string
            // would end.
            png.replace(at, 4, std::string("\0\0\x40\0", 4));
        }
        return png;
    }

    std::mutex mutex_;
    std::string promoBody, versionBody;
    // Declared last, so the members its handlers use are built before it and destroyed after it.
    testing_support::LoopbackServer server_;
};

class RemoteConfig : public PromoFixture {
protected:
    // Launches with both documents on the server and waits until the routine is through:
    // every request it will make has been answered and a few frames have passed.
    void LaunchWith(const std::string& promo, const std::string& version,
                    const std::string& appVersion = "1.0.7") {
        // Has to come before Launch, which already runs two frames and may send the first request.
        server.Serve(promo, version);
        LaunchSetup setup;
        setup.promoUrl = server.Url("/promo");
        setup.versionUrl = server.Url("/version");
        setup.appVersion = appVersion;
        Launch(setup);
        Settle();
    }
    void Settle() {
        Frames(1);
        // Gives up quietly after 3000 frames, so a request that never ends shows in the checks
        // that follow, not here.
        FramesUntil([] { return platform::Http::Current()->RunningCount() == 0; });
        // Leaves the game time to act on the last answer, such as by showing the poster or the
        // dialog.
        Frames(2);
    }
    bool DialogUp() { return Active("updateVersionInfo"); }
    bool PosterUp() { return Active("marketingCanvas"); }
    // Counts matching lines, where log.Contains would be content with one and miss a repeat.
    int LinesWith(std::string_view text) const {
        int n = 0;
        for (const auto& line : log.Lines()) {
            n += line.text.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    DocumentServer server;
    // Built from server, which must therefore be declared above it.
    std::string poster = server.Url("/poster.png");
    // Field 1 is the version, field 3 the mandatory flag and field 4 a number. The version equals
    // LaunchWith's default, so no dialog comes up unless a test passes another application
    // version.
    const std::string kVersion = "Time to update,1.0.7,,false,2";
};

TEST_F(RemoteConfig, AFullPromotionIsStoredTrimmedAndItsPosterShown) {
    // The fields are the poster, the Android link, the iOS link, the name and the flag. The blanks
    // around the middle ones and the line end after "true" must not reach the stored values.
    LaunchWith(poster + ",https://store.test/app, https://other.test/app ,  Neon Drift  ,true\n",
               kVersion);
    GoogleMobileAdsDemoScript& c = Controller();
    EXPECT_EQ(c.applinkURLAndroid, "https://store.test/app");
    EXPECT_EQ(c.applinkURLIOS, "https://other.test/app");
    EXPECT_EQ(c.marketingAppName, "Neon Drift");
    EXPECT_TRUE(c.marketingFlag);
    EXPECT_EQ(server.posterHits, 1);
    ASSERT_TRUE(c.marketingTexture);
    EXPECT_EQ(c.marketingTextureSize, glm::ivec2(8, 4));
    EXPECT_TRUE(PosterUp());
    EXPECT_EQ(Marketing().posterImage->Texture(), c.marketingTexture);
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_EQ(server.versionHits, 1);
    // One entry for each document: both requests carry output=tsv, although the fields are split
    // at commas.
    EXPECT_EQ(server.queries, (std::vector<std::string>{"tsv", "tsv"}));
    EXPECT_TRUE(log.Contains("Data : " + poster));
}

// The log is kept from launch to launch: a document of half a mebibyte is read whole but
// logged by its first 200 characters and its length.
TEST_F(RemoteConfig, AHugeDocumentIsLoggedByItsStartAndLength) {
    // 1 << 19 is 524288 characters, put in the name field so that the stored name proves the
    // document was read whole.
    const std::string name(1 << 19, 'n');
    const std::string body = poster + ",https://store.test/app,x," + name + ",false";
    LaunchWith(body, kVersion);
    EXPECT_EQ(Controller().marketingAppName, name);
    std::vector<std::string> data;
    for (const auto& line : log.Lines()) {
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (line.text.rfind("Data : ", 0) == 0) {
            data.push_back(line.text);
        }
    }
    // The version document is shorter than 200 characters and is logged as it stands. The list
    // also fixes the order, promotion first.
    EXPECT_EQ(data, (std::vector<std::string>{"Data : " + body.substr(0, 200) + "... (" +
                                                  std::to_string(body.size()) + " bytes)",
                                              "Data : " + kVersion}));
}

TEST_F(RemoteConfig, AFalseFlagKeepsThePictureButShowsNothing) {
    LaunchWith(poster + ",https://store.test/app,x,Neon Drift,FALSE", kVersion);
    EXPECT_FALSE(Controller().marketingFlag);
    // The picture is fetched whatever the flag says; the flag decides only whether the poster is
    // shown.
    EXPECT_EQ(server.posterHits, 1);
    EXPECT_TRUE(Controller().marketingTexture);
    EXPECT_FALSE(PosterUp());
    EXPECT_EQ(TimeScale(), 1.0f);
}

TEST_F(RemoteConfig, AShortOrTabbedPromotionStopsTheRoutine) {
    struct Case {
        std::string body;
        std::string texture; // what field 0 became
        std::string name;    // field 3, if it was reached
    };
    // The first body lacks the flag and the third has one that is neither true nor false, yet both
    // get as far as storing the name. The tabbed body has no comma to split at, so not even the
    // name is reached.
    const Case cases[] = {
        {poster + ",https://store.test/app,x,Neon Drift", poster, "Neon Drift"},
        {poster + "\thttps://store.test/app\tx\tNeon Drift\ttrue", "", ""},
        {poster + ",https://store.test/app,x,Neon Drift,yes", poster, "Neon Drift"},
    };
    for (const Case& c : cases) {
        // 1.0.6 differs from the served version, so a version request made after all would also
        // bring up the dialog.
        LaunchWith(c.body, kVersion, "1.0.6");
        EXPECT_EQ(Controller().marketingAppName, c.name) << c.body;
        EXPECT_EQ(server.posterHits, 0) << c.body;
        EXPECT_EQ(server.versionHits, 0) << c.body;
        EXPECT_FALSE(DialogUp()) << c.body;
        EXPECT_EQ(TimeScale(), 1.0f);
        EXPECT_TRUE(
            log.Contains("cross-promotion document stops being read", platform::LogLevel::Warning));
    }
}

TEST_F(RemoteConfig, TheVersionIsComparedExactly) {
    struct Case {
        std::string version;
        std::string app;
        bool dialog;
        bool mandatory;
    };
    // Any difference raises the dialog, even an application newer than the document (1.0.8 against
    // 1.0.7). The last three bodies have an unreadable number, an unreadable flag and a missing
    // field: the version is stored but no dialog follows.
    const Case cases[] = {
        {kVersion, "1.0.7", false, false},
        {kVersion, "1.0.6", true, false},
        {kVersion, "1.0.8", true, false},
        {"Update,  1.0.7  ,,True,2", "1.0.7", false, true},
        {"Update,  1.0.7  ,,True,2\n", "1.0.6", true, true},
        {"Update,1.0.7,,false,two", "1.0.6", false, false},
        {"Update,1.0.7,,maybe,2", "1.0.6", false, false},
        {"Update,1.0.7,,false", "1.0.6", false, false},
    };
    for (const Case& c : cases) {
        LaunchWith("", c.version, c.app);
        EXPECT_EQ(DialogUp(), c.dialog) << c.version << " / " << c.app;
        EXPECT_EQ(Controller().isForceUpdate, c.mandatory) << c.version;
        EXPECT_EQ(TimeScale(), c.dialog ? 0.0f : 1.0f) << c.version;
        // The cancel control goes only when a mandatory dialog is really shown. In the fourth case
        // the flag is set but the versions match, so the control stays.
        EXPECT_EQ(Object("cancleButton").ActiveSelf(), !(c.mandatory && c.dialog)) << c.version;
        EXPECT_EQ(Controller().versionCode, "1.0.7") << c.version;
    }
    // A sheet of blank cells names no version: nothing to compare, one line, the game goes on.
    log.Clear();
    // Field 1 is empty once trimmed, and reading stops there: the TRUE in field 3 never reaches
    // isForceUpdate.
    LaunchWith("", " , \t ,  ,TRUE, 2 \n", "1.0.7");
    EXPECT_FALSE(DialogUp());
    EXPECT_FALSE(Controller().isForceUpdate);
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_EQ(LinesWith("field 1 is empty, not a version"), 1);
}

TEST_F(RemoteConfig, BothRequestsFailingLeaveFourLinesAndAPlayableGame) {
    // The statuses swap places, so each request fails once with 404 and once with 500.
    for (const auto& [promoStatus, versionStatus] : {std::pair{404, 500}, std::pair{500, 404}}) {
        server.Serve(poster + ",a,b,c,true", kVersion);
        // Set after Serve, which puts both back to 200.
        server.promoStatus = promoStatus;
        server.versionStatus = versionStatus;
        LaunchSetup setup;
        setup.promoUrl = server.Url("/promo");
        setup.versionUrl = server.Url("/version");
        // The bodies would show the poster and the dialog if a failed answer were read, so their
        // absence below means something.
        setup.appVersion = "1.0.6";
        log.Clear();
        Launch(setup);
        Settle();
        const std::vector<std::string> expected{
            "Error : HTTP " + std::to_string(promoStatus), "Not Connected",
            "Error : HTTP " + std::to_string(versionStatus), "Not Connected"};
        std::vector<std::string> lines;
        for (const auto& line : log.Lines()) {
            // "Data : " lines are collected too, though none is expected: one would break the
            // comparison.
            if (line.text.rfind("Error : ", 0) == 0 || line.text == "Not Connected" ||
                line.text.rfind("Data : ", 0) == 0) {
                lines.push_back(line.text);
            }
        }
        EXPECT_EQ(lines, expected);
        EXPECT_FALSE(PosterUp());
        EXPECT_FALSE(DialogUp());
        StartFlying();
        EXPECT_EQ(TimeScale(), 1.0f);
        EXPECT_EQ(MYSpawnManager::currMenuMode, 0);
    }
}

TEST_F(RemoteConfig, UnsetAddressesFailAsNoNetworkDoes) {
    Launch();
    Frames(5);
    // One for each document: a failed first request does not keep the second from being tried.
    EXPECT_EQ(LinesWith("Not Connected"), 2);
    EXPECT_EQ(LinesWith("Error : no address is set"), 2);
}

TEST_F(RemoteConfig, AnEmptyPromotionStillAsksForTheVersion) {
    // An empty body is not treated like a short one, which stops the routine before the version is
    // requested.
    LaunchWith("", kVersion, "1.0.8");
    EXPECT_EQ(server.versionHits, 1);
    EXPECT_TRUE(DialogUp());
}

TEST_F(RemoteConfig, PosterDownloadsThatFailShowNothing) {
    // A NUL would cut the address short where the network library reads it.
    const std::string cutShort = server.Url("/poster.png") + std::string("\0/../bomb.png", 13);
    // The address with the NUL must stay last. Serve zeroes posterHits at every launch, so the
    // final check sees the last address alone, and a fetch of the part before the NUL would count
    // there.
    for (const std::string& image :
         {server.Url("/missing.png"), server.Url("/words.png"), std::string("file:///etc/hostname"),
          server.Url("/bomb.png"), cutShort}) {
        LaunchWith(image + ",https://store.test/app,x,y,true", kVersion);
        EXPECT_FALSE(PosterUp()) << image;
        EXPECT_FALSE(Controller().marketingTexture) << image;
        EXPECT_EQ(TimeScale(), 1.0f) << image;
        EXPECT_TRUE(log.Contains("error:", platform::LogLevel::Warning)) << image;
        EXPECT_EQ(server.versionHits, 1) << "the version request goes on beside the poster";
    }
    // Checked after the loop, since the log keeps its lines from launch to launch.
    EXPECT_TRUE(log.Contains("error:the download is not a PNG or JPEG picture",
                             platform::LogLevel::Warning));
    EXPECT_TRUE(log.Contains("error:the picture is 16384 x 16384 pixels, more than 4096 x 4096",
                             platform::LogLevel::Warning));
    EXPECT_TRUE(
        log.Contains("error:the address holds a NUL character", platform::LogLevel::Warning));
    EXPECT_EQ(server.posterHits, 0) << "the address before the NUL was fetched";
}

TEST_F(RemoteConfig, APosterLinkThatIsNotWebIsNotOpened) {
    // The poster itself is good and comes up; only its link, field 1, has a scheme that is
    // refused.
    LaunchWith(poster + ",file:///etc/passwd,x,y,true", kVersion);
    ASSERT_TRUE(PosterUp());
    Tap("posterImage");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(log.Contains("refused to open", platform::LogLevel::Warning));
    // The refusal does not hold up the rest of the tap: the poster closes and time runs again.
    EXPECT_FALSE(PosterUp());
    EXPECT_EQ(TimeScale(), 1.0f);
}

TEST_F(RemoteConfig, AServerThatNeverAnswersLeavesTheGameGoing) {
    testing_support::SilentListener silent;
    LaunchSetup setup;
    setup.promoUrl = silent.Url("/promo");
    setup.versionUrl = silent.Url("/version");
    // Launch and not LaunchWith, whose Settle would wait through all its 3000 frames for a request
    // that stays open.
    Launch(setup);
    StartFlying();
    Frames(120);
    EXPECT_EQ(MYSpawnManager::currMenuMode, 0);
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(log.Contains("Not Connected"));
    // One and not two: the version is not requested until the promotion request has ended.
    EXPECT_EQ(platform::Http::Current()->RunningCount(), 1u) << "still waiting on the first";
}

} // namespace
