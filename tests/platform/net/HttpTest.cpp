// Downloads against real servers on loopback: documents, HTTP errors, size caps, redirects,
// TLS, servers that hang or drip, pictures, and cancellation. Frames are run the way the game
// runs them, so a request that blocked a frame would hang the test rather than pass it.

#include "platform/net/Http.h"
#include "common/LoopbackServer.h"
#include "platform/net/curl/CurlHttp.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/null/NullRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using platform::WebRequest;
using testing_support::LoopbackServer;

// Sends WebRequests through the curl backend to servers on loopback while frames are turned by
// hand. The fixture makes its own CurlHttp the current backend and adds the request and render
// systems to a World; Fetch sends a request, and RunUntilDone turns frames until it is done or a
// limit is reached. The current backend is shared state, so a test that brings its own puts the
// fixture's back before it ends. The tests keep two failures apart: an HTTP error has a status
// from the server, while a network error covers refusals, size caps, bad pictures and
// cancellation.
class Downloads : public ::testing::Test {
protected:
    Downloads() {
        platform::Http::SetCurrent(&http);
        world.AddSystem(&httpSystem);
        world.AddSystem(&renderSystem);
    }
    // This runs before the members are destroyed, so the current backend is cleared while http
    // still exists.
    ~Downloads() override { platform::Http::SetCurrent(nullptr); }

    // Runs frames until the request is done or `limit` frames passed; returns the frames run.
    int RunUntilDone(const WebRequest& request, int limit = 4000) {
        int frames = 0;
        // The loop also ends at the limit, so callers check IsDone rather than assume an answer.
        while (!request.IsDone() && frames < limit) {
            world.Frame(1.0f / 60.0f);
            // The pause gives the server and the network real time between frames: 4000 frames
            // last at least eight seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++frames;
        }
        return frames;
    }
    WebRequest Fetch(const std::string& url) {
        WebRequest request = WebRequest::Get(url);
        request.Send();
        RunUntilDone(request);
        return request;
    }

    // renderSystem is built from renderer, so renderer has to be declared before it.
    platform::NullRenderer renderer;
    platform::World world;
    platform::CurlHttp http;
    platform::HttpSystem httpSystem;
    platform::RenderSystem renderSystem{renderer};
};

TEST(WebQuery, IsAddedBeforeAnyFragment) {
    struct Case {
        const char* url;
        const char* expected;
    };
    // A query that is already there is joined with an ampersand, a bare question mark gets no
    // second separator, and an empty address stays empty instead of becoming a lone query.
    const Case cases[] = {
        {"https://a.test/doc", "https://a.test/doc?output=tsv"},
        {"https://a.test/doc?gid=3", "https://a.test/doc?gid=3&output=tsv"},
        {"https://a.test/doc?", "https://a.test/doc?output=tsv"},
        {"https://a.test/doc#part", "https://a.test/doc?output=tsv#part"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::WithQuery(c.url, "output=tsv"), c.expected) << c.url;
    }
}

TEST_F(Downloads, ADocumentArrivesWithItsQuery) {
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/doc", [](const httplib::Request& req, httplib::Response& res) {
            // The server puts the parameter it received into the body, so the tsv in the answer
            // proves that the query reached it.
            res.set_content("a,b,c\n" + req.get_param_value("output"), "text/plain");
        });
    });
    WebRequest request = Fetch(platform::WithQuery(server.Url("/doc"), "output=tsv"));
    ASSERT_TRUE(request.IsDone());
    EXPECT_FALSE(request.HasError()) << request.Error();
    EXPECT_EQ(request.ResponseCode(), 200);
    EXPECT_EQ(request.Text(), "a,b,c\ntsv");
    EXPECT_EQ(http.RunningCount(), 0u);
}

TEST_F(Downloads, ErrorStatusesAreHttpErrors) {
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("gone", "text/plain");
        });
        s.Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        // A redirect with nowhere to go is not the document.
        s.Get("/nowhere", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_content("a,b,c,d,true", "text/plain");
        });
    });
    // The redirect without a target counts as an error with its own status, 302, although its body
    // looks like a document.
    for (const auto& [path, status] :
         {std::pair{"/missing", 404}, std::pair{"/broken", 500}, std::pair{"/nowhere", 302}}) {
        WebRequest request = Fetch(server.Url(path));
        ASSERT_TRUE(request.IsDone());
        EXPECT_TRUE(request.IsHttpError());
        EXPECT_FALSE(request.IsNetworkError());
        EXPECT_EQ(request.ResponseCode(), status);
        EXPECT_EQ(request.Error(), "HTTP " + std::to_string(status));
    }
}

TEST_F(Downloads, RefusedAddressesFailWithoutAnAnswer) {
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            // The first request is an ordinary web address; the scheme has to be checked again on
            // the redirect's target.
            res.set_redirect("file:///etc/passwd");
        });
        // Each hop redirects to the next lower number until 0 answers, so /hop/6 takes six
        // redirects and /hop/5 takes five.
        s.Get(R"(/hop/(\d+))", [&s](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content("landed", "text/plain");
            } else {
                res.set_redirect("/hop/" + std::to_string(left - 1));
            }
            (void)s;
        });
    });
    // The listener is given a port and releases it when the lambda returns, which leaves an
    // address where nothing listens.
    const std::string closedPort = [] {
        testing_support::SilentListener probe;
        return probe.Url("/"); // closed again when the listener goes
    }();
    const std::string refused[] = {
        server.Url("/to-file"),
        server.Url("/hop/6"),
        "file:///etc/passwd",
        "ftp://127.0.0.1/x",
        "",
        closedPort,
    };
    for (const std::string& url : refused) {
        WebRequest request = Fetch(url);
        ASSERT_TRUE(request.IsDone()) << url;
        EXPECT_TRUE(request.IsNetworkError()) << url;
        EXPECT_FALSE(request.Error().empty()) << url;
        EXPECT_TRUE(request.Text().empty()) << url;
    }
    // Five redirects are still followed, so together with the refusal of six this fixes the limit
    // exactly.
    WebRequest fiveHops = Fetch(server.Url("/hop/5"));
    EXPECT_FALSE(fiveHops.HasError()) << fiveHops.Error();
    EXPECT_EQ(fiveHops.Text(), "landed");
}

TEST_F(Downloads, BodiesOverTheCapFail) {
    // 20 MiB is above both caps, 1 MiB for text and 8 MiB for pictures, so one body serves both
    // checks.
    const std::string big(20u << 20, 'x');
    LoopbackServer server([&big](httplib::Server& s) {
        s.Get("/sized", [&big](const httplib::Request&, httplib::Response& res) {
            res.set_content(big, "text/plain");
        });
        // No length up front: the cap has to catch the bytes as they come.
        s.Get("/chunked", [&big](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain",
                                             [&big](size_t offset, httplib::DataSink& sink) {
                                                 // The body is exactly 320 pieces of 64 KiB, so the
                                                 // last piece ends at its last byte and no write
                                                 // reads past it.
                                                 const size_t piece = 64u << 10;
                                                 if (offset >= big.size()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sink.write(big.data() + offset, piece);
                                             });
        });
    });
    for (const char* path : {"/sized", "/chunked"}) {
        WebRequest request = Fetch(server.Url(path));
        ASSERT_TRUE(request.IsDone()) << path;
        EXPECT_TRUE(request.IsNetworkError()) << path;
        EXPECT_EQ(request.Error(), "the body is larger than 1 MiB") << path;
        EXPECT_TRUE(request.Text().empty()) << path;

        // The same address asked for as a picture fails at the larger cap: the kind of request
        // sets the limit, not the server.
        WebRequest picture = WebRequest::GetTexture(server.Url(path));
        picture.Send();
        RunUntilDone(picture);
        EXPECT_EQ(picture.Error(), "the body is larger than 8 MiB") << path;
    }
}

TEST_F(Downloads, AServerThatNeverAnswersLeavesFramesGoing) {
    testing_support::SilentListener silent;
    WebRequest request = WebRequest::Get(silent.Url("/doc"));
    request.Send();
    // The request cannot finish, so all 300 frames must run; a frame that waited for the answer
    // would hang here.
    const int frames = RunUntilDone(request, 300);
    EXPECT_EQ(frames, 300);
    EXPECT_FALSE(request.IsDone());
    EXPECT_EQ(http.RunningCount(), 1u);
    // Disposing takes the request off the running count at once, without another frame.
    request.Dispose(); // the routine that awaited it went away
    EXPECT_EQ(http.RunningCount(), 0u);
}

TEST_F(Downloads, ADrippingServerIsReadAsItDrips) {
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/drip", [](const httplib::Request&, httplib::Response& res) {
            // The length is announced as 3, and each call waits a second and sends one byte, the
            // letter a plus the offset, which makes abc.
            res.set_content_provider(3, "text/plain",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(std::chrono::seconds(1));
                                         const char byte = static_cast<char>('a' + offset);
                                         return sink.write(&byte, 1);
                                     });
        });
    });
    WebRequest request = WebRequest::Get(server.Url("/drip"));
    request.Send();
    const int frames = RunUntilDone(request);
    ASSERT_TRUE(request.IsDone());
    EXPECT_FALSE(request.HasError()) << request.Error();
    EXPECT_EQ(request.Text(), "abc");
    // Three seconds of dripping at 2 ms or more a frame: the frames kept coming throughout.
    EXPECT_GT(frames, 300);
}

TEST_F(Downloads, RunningRequestsAreCancelledWhenTheBackendGoes) {
    testing_support::SilentListener silent;
    // The test needs a backend it can destroy while a request is still running.
    auto backend = std::make_unique<platform::CurlHttp>();
    platform::Http::SetCurrent(backend.get());
    WebRequest request = WebRequest::Get(silent.Url("/doc"));
    request.Send();
    backend->Poll();
    // No frame runs after this, so the backend's destructor itself has to finish the request with
    // an error.
    backend.reset();
    // Until this line the current backend is the one just destroyed, so the fixture's is put back
    // before the request is looked at.
    platform::Http::SetCurrent(&http);
    ASSERT_TRUE(request.IsDone());
    EXPECT_TRUE(request.IsNetworkError());
    EXPECT_EQ(request.Error(), "cancelled: the game is closing");
}

// A new backend opens its library on a thread at the first request: requests sent before
// then wait, count as running, can be cancelled, and start once it is open.
TEST_F(Downloads, RequestsSentBeforeTheLibraryIsOpenWaitForItAndCanBeCancelled) {
    // The counter is atomic because the server's handler runs on another thread than the test.
    std::atomic<int> hits{0};
    LoopbackServer server([&hits](httplib::Server& s) {
        s.Get("/doc", [&hits](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("here", "text/plain");
        });
    });
    auto backend = std::make_unique<platform::CurlHttp>();
    platform::Http::SetCurrent(backend.get());
    WebRequest kept = WebRequest::Get(server.Url("/doc"));
    WebRequest dropped = WebRequest::Get(server.Url("/doc"));
    kept.Send();
    dropped.Send();
    EXPECT_FALSE(kept.IsDone());
    EXPECT_EQ(backend->RunningCount(), 2u);
    // The request is dropped before any frame has run, so it is still waiting and must leave the
    // count without ever having started.
    dropped.Dispose();
    EXPECT_EQ(backend->RunningCount(), 1u);
    RunUntilDone(kept);
    ASSERT_TRUE(kept.IsDone());
    EXPECT_FALSE(kept.HasError()) << kept.Error();
    EXPECT_EQ(kept.Text(), "here");
    // Both requests had the same address, so a single hit shows that the cancelled one never
    // reached the server.
    EXPECT_EQ(hits.load(), 1);
    EXPECT_EQ(backend->RunningCount(), 0u);
    // The local backend is destroyed when the test ends, so it must no longer be the current one
    // by then.
    platform::Http::SetCurrent(&http);
}

// While the opening is held (the desktop game's first frame), requests wait however many
// frames pass, and go once it is released.
TEST_F(Downloads, HeldOpeningKeepsRequestsWaitingUntilReleased) {
    std::atomic<int> hits{0};
    LoopbackServer server([&hits](httplib::Server& s) {
        s.Get("/doc", [&hits](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("later", "text/plain");
        });
    });
    // The hold is a static switch, not part of one backend, so it is set before the backend and
    // its first request exist and has to be lifted again for later tests.
    platform::CurlHttp::HoldOpening(true);
    struct Release {
        ~Release() { platform::CurlHttp::HoldOpening(false); }
    } release; // also when an assertion ends the test early
    auto backend = std::make_unique<platform::CurlHttp>();
    platform::Http::SetCurrent(backend.get());
    WebRequest request = WebRequest::Get(server.Url("/doc"));
    request.Send();
    // Fifty frames last at least a tenth of a second, and the request has to outlast them without
    // reaching the server.
    RunUntilDone(request, 50);
    EXPECT_FALSE(request.IsDone());
    EXPECT_EQ(hits.load(), 0);
    // A request that is held back still counts as running.
    EXPECT_EQ(backend->RunningCount(), 1u);
    platform::CurlHttp::HoldOpening(false);
    RunUntilDone(request);
    ASSERT_TRUE(request.IsDone());
    EXPECT_FALSE(request.HasError()) << request.Error();
    EXPECT_EQ(request.Text(), "later");
    platform::Http::SetCurrent(&http);
}

TEST_F(Downloads, SelfSignedCertificatesAreRefused) {
    testing_support::SelfSignedCert cert;
    // Without a certificate the server could not speak TLS, and the refusal below would prove
    // nothing, so the test stops here.
    ASSERT_FALSE(cert.certFile.empty()) << "the openssl tool could not make a certificate";
    LoopbackServer server(cert.certFile, cert.keyFile, [](httplib::Server& s) {
        s.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secret", "text/plain");
        });
    });
    WebRequest refused = Fetch(server.Url("/doc"));
    ASSERT_TRUE(refused.IsDone());
    EXPECT_TRUE(refused.IsNetworkError());
    EXPECT_TRUE(refused.Text().empty());
    // The reason has to name the certificate, which tells this refusal from a server that merely
    // could not be reached.
    EXPECT_NE(refused.Error().find("certificate"), std::string_view::npos) << refused.Error();

    // The same server, once its certificate is trusted, is read: the refusal was the check.
    http.SetCaFile(cert.certFile);
    WebRequest trusted = Fetch(server.Url("/doc"));
    EXPECT_FALSE(trusted.HasError()) << trusted.Error();
    EXPECT_EQ(trusted.Text(), "secret");
}

TEST_F(Downloads, PicturesBecomeTexturesAndOtherBytesFail) {
    platform::Image image;
    image.width = 4;
    image.height = 2;
    // Four bytes for each pixel: 4 x 2 x 4 makes 32.
    image.rgba.assign(4 * 2 * 4, 200);
    const std::vector<std::uint8_t> png = platform::EncodePng(image);
    ASSERT_FALSE(png.empty());
    LoopbackServer server([&png](httplib::Server& s) {
        s.Get("/poster.png", [&png](const httplib::Request&, httplib::Response& res) {
            res.set_content(reinterpret_cast<const char*>(png.data()), png.size(), "image/png");
        });
        s.Get("/poster.txt", [](const httplib::Request&, httplib::Response& res) {
            // The text is labelled as a PNG, so the bytes, not the content type, have to decide.
            res.set_content("not a picture", "image/png");
        });
    });
    WebRequest picture = WebRequest::GetTexture(server.Url("/poster.png"));
    picture.Send();
    RunUntilDone(picture);
    ASSERT_FALSE(picture.HasError()) << picture.Error();
    EXPECT_TRUE(picture.Texture());
    EXPECT_EQ(picture.TextureSize(), glm::ivec2(4, 2));
    EXPECT_TRUE(picture.Text().empty()) << "the encoded bytes are freed once decoded";

    // The download itself succeeds here, yet undecodable bytes are reported as a network error, so
    // callers have one failure to handle.
    WebRequest text = WebRequest::GetTexture(server.Url("/poster.txt"));
    text.Send();
    RunUntilDone(text);
    EXPECT_TRUE(text.IsNetworkError());
    EXPECT_EQ(text.Error(), "the download is not a PNG or JPEG picture");
    EXPECT_FALSE(text.Texture());
}

// A PNG of `width` x `height` pixels as its header tells it; the pixels themselves are those
// of a 4 x 2 picture, so only a reader of the header would believe the size.
std::string PngClaiming(uint32_t width, uint32_t height) {
    platform::Image image;
    image.width = 4;
    image.height = 2;
    image.rgba.assign(4 * 2 * 4, 90);
    const std::vector<std::uint8_t> png = platform::EncodePng(image);
    std::string bytes(png.begin(), png.end());
    // In a PNG the width stands at byte 16 and the height at byte 20, four bytes each with the
    // highest first: 4097 becomes 0, 0, 16, 1. The header's checksum is left as it was, so the
    // size has to be judged before a decoder checks it.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + static_cast<size_t>(i)] = static_cast<char>(width >> (24 - 8 * i));
        bytes[20 + static_cast<size_t>(i)] = static_cast<char>(height >> (24 - 8 * i));
    }
    return bytes;
}

// Pictures are measured by their header before a pixel is decoded: past 4096 on either side
// (a bomb of 16384 x 16384 in a few hundred bytes, say) they fail as downloads, at no cost.
TEST_F(Downloads, PicturesOverTheSizeCapFailBeforeDecoding) {
    // A picture exactly at the cap, one pixel high to keep it small, must still arrive: the limit
    // is inclusive.
    platform::Image edge;
    edge.width = platform::HttpTransfer::kMaxImageSide;
    edge.height = 1;
    edge.rgba.assign(static_cast<size_t>(edge.width) * 4, 7);
    const std::vector<std::uint8_t> edgePng = platform::EncodePng(edge);
    const std::string largest(edgePng.begin(), edgePng.end());
    const std::string bomb = PngClaiming(16384, 16384);
    const std::string wide = PngClaiming(4097, 2);
    const std::string tall = PngClaiming(4, 4097);
    // The handlers hold pointers to the strings above, which are declared before the server and so
    // outlive it.
    LoopbackServer server([&](httplib::Server& s) {
        for (const auto& [path, body] : {std::pair{"/largest", &largest}, std::pair{"/bomb", &bomb},
                                         std::pair{"/wide", &wide}, std::pair{"/tall", &tall}}) {
            s.Get(path, [body](const httplib::Request&, httplib::Response& res) {
                res.set_content(*body, "image/png");
            });
        }
    });
    struct Case {
        const char* path;
        const char* error; // null: the picture arrives
    };
    // The wide and tall pictures pass the cap by one pixel on one side only, so each side has to
    // be checked by itself; a limit on the total number of pixels would let both through.
    for (const Case& c :
         {Case{"/largest", nullptr},
          Case{"/bomb", "the picture is 16384 x 16384 pixels, more than 4096 x 4096"},
          Case{"/wide", "the picture is 4097 x 2 pixels, more than 4096 x 4096"},
          Case{"/tall", "the picture is 4 x 4097 pixels, more than 4096 x 4096"}}) {
        SCOPED_TRACE(c.path);
        WebRequest picture = WebRequest::GetTexture(server.Url(c.path));
        picture.Send();
        RunUntilDone(picture);
        ASSERT_TRUE(picture.IsDone());
        if (c.error == nullptr) {
            EXPECT_FALSE(picture.HasError()) << picture.Error();
            EXPECT_EQ(picture.TextureSize(), glm::ivec2(platform::HttpTransfer::kMaxImageSide, 1));
        } else {
            EXPECT_TRUE(picture.IsNetworkError());
            EXPECT_EQ(picture.Error(), c.error);
            EXPECT_FALSE(picture.Texture());
        }
        // A refused picture must leave the running count just as a finished one does.
        EXPECT_EQ(http.RunningCount(), 0u);
    }
}

// No frames run in this test, so Send itself has to finish the request with an error; left
// pending, it would keep its caller waiting with nothing to complete it.
TEST(NoBackend, RequestsFailAtOnce) {
    platform::Http::SetCurrent(nullptr);
    WebRequest request = WebRequest::Get("https://a.test/doc");
    request.Send();
    EXPECT_TRUE(request.IsDone());
    EXPECT_TRUE(request.IsNetworkError());
}

} // namespace
