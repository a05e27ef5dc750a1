// What the remote documents and the poster cost a frame of the real Game scene: the frame
// times while a picture download runs against a loopback server (one after another, each
// decoded on arrival), and the allocations of an idle frame once both documents arrived and
// the poster and update dialog are up.

#include "AllocCounter.h"

#include "app/Runtime.h"
#include "platform/device/Device.h"
#include "platform/net/Http.h"
#include "platform/render/ImageCodec.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

// A picture of `side` x side/2 pixels of noise: PNG cannot squeeze it, so the bytes on the
// wire are about what the pixels take.
std::string NoisePng(int width, int height) {
    platform::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    std::mt19937 random(7);
    for (auto& byte : image.rgba) {
        byte = static_cast<std::uint8_t>(random());
    }
    const auto png = platform::EncodePng(image);
    return std::string(png.begin(), png.end());
}

class Server {
public:
    Server(std::string picture, std::string promo, std::string version)
        : picture_(std::move(picture)), promo_(std::move(promo)), version_(std::move(version)) {
        server_.set_keep_alive_max_count(1);
        server_.Get("/poster.png", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(picture_, "image/png");
        });
        server_.Get("/promo", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(Url("/poster.png") + promo_, "text/plain");
        });
        server_.Get("/version", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(version_, "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~Server() {
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::string picture_, promo_, version_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

std::unique_ptr<Runtime> GameWith(const Server& server) {
    RuntimeOptions options = HeadlessGameOptions();
    options.promoUrlGiven = options.versionUrlGiven = true;
    options.promoUrl = server.Url("/promo");
    options.versionUrl = server.Url("/version");
    auto runtime = std::make_unique<Runtime>(options);
    std::string error;
    if (!runtime->Start(error)) {
        return nullptr;
    }
    return runtime;
}

// Frames of the menu while pictures of state.range(0) by half as many pixels download one
// after another; "worst ms" is the longest frame, arrival and decoding included.
void BM_FrameWhileAPictureDownloads(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    Server server(NoisePng(side, side / 2), ",a,b,c,false", "m,1.0,,false,2");
    auto runtime = GameWith(server);
    if (runtime == nullptr) {
        state.SkipWithError("the game did not start");
        return;
    }
    runtime->RunFrames(10);
    platform::WebRequest download;
    double worst = 0.0;
    double total = 0.0;
    int arrived = 0;
    for (auto _ : state) {
        if (!download.IsSent() || download.IsDone()) {
            arrived += download.IsDone() && !download.HasError() ? 1 : 0;
            download = platform::WebRequest::GetTexture(server.Url("/poster.png"));
            download.Send();
        }
        const auto start = std::chrono::steady_clock::now();
        runtime->Frame(1.0f / 60.0f);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        worst = std::max(worst, ms);
        total += ms;
        // The server's threads get the CPU between frames, as between vsyncs.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    state.counters["worst ms"] = worst;
    state.counters["mean ms"] = total / static_cast<double>(state.iterations());
    state.counters["pictures"] = arrived;
}
BENCHMARK(BM_FrameWhileAPictureDownloads)->Arg(1024)->Arg(1900)->Iterations(1500)->UseRealTime();

// PNG pieces for a picture made by hand: a chunk with its CRC.
uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::string BigEndian(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
    return BigEndian(static_cast<uint32_t>(data.size())) + type + data +
           BigEndian(Crc32(type + data));
}

// A picture bomb: a header that says 16384 x 16384 pixels of colour, and a few bytes of
// compressed zeros where gigabytes of pixels should follow.
std::string BombPng() {
    const std::string signature = "\x89PNG\r\n\x1a\n";
    const std::string header =
        BigEndian(16384) + BigEndian(16384) + std::string("\x08\x06\0\0\0", 5);
    const std::string zeros = std::string("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11);
    return signature + Chunk("IHDR", header) + Chunk("IDAT", zeros) + Chunk("IEND", "");
}

// The largest picture a poster may be, 4096 x 4096, in soft bands that PNG squeezes well
// under the download cap.
std::string LargestPosterPng() {
    platform::Image image;
    image.width = image.height = 4096;
    image.rgba.resize(size_t{4096} * 4096 * 4);
    for (size_t y = 0; y < 4096; ++y) {
        for (size_t x = 0; x < 4096; ++x) {
            uint8_t* p = &image.rgba[(y * 4096 + x) * 4];
            p[0] = static_cast<uint8_t>(x / 16);
            p[1] = static_cast<uint8_t>(y / 16);
            p[2] = static_cast<uint8_t>((x + y) / 32);
            p[3] = 255;
        }
    }
    const auto png = platform::EncodePng(image);
    return std::string(png.begin(), png.end());
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The game's own poster, from the first frame to the poster on screen (or the download
// refused): the longest frame ("worst ms", the arrival, the decoding and the upload
// included) and the process's peak memory ("peak RSS MB", since the process started: run one
// case per process to compare them; "RSS before MB" is the peak before the game started,
// the picture's making included). Argument 0 is the largest poster allowed, 1 a picture
// bomb.
void BM_PosterArrival(benchmark::State& state) {
    const bool bomb = state.range(0) == 1;
    Server server(bomb ? BombPng() : LargestPosterPng(), ",a,b,c,true", "m,1.0,,false,2");
    state.counters["RSS before MB"] = PeakRssMb();
    double worst = 0.0;
    int frames = 0;
    bool pictured = false;
    for (auto _ : state) {
        auto runtime = GameWith(server);
        if (runtime == nullptr) {
            state.SkipWithError("the game did not start");
            return;
        }
        for (frames = 0;
             frames < 20000 && (frames < 5 || platform::Http::Current()->RunningCount() > 0);
             ++frames) {
            const auto start = std::chrono::steady_clock::now();
            runtime->Frame(1.0f / 60.0f);
            worst = std::max(worst, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const platform::GameObject* poster = runtime->World().FindAny("marketingCanvas");
        pictured = poster != nullptr && poster->ActiveInHierarchy();
    }
    state.counters["worst ms"] = worst;
    state.counters["frames"] = frames;
    state.counters["pictured"] = pictured ? 1 : 0;
    state.counters["peak RSS MB"] = PeakRssMb();
}
BENCHMARK(BM_PosterArrival)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime();

// An idle menu frame once both documents have arrived, the poster and the update dialog up.
void BM_IdleFrameAfterTheDocuments(benchmark::State& state) {
    Server server(NoisePng(400, 200), ",https://store.test/app,b,c,true", "m,9.9.9,,false,2");
    auto runtime = GameWith(server);
    if (runtime == nullptr) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (int i = 0; i < 2000 && (i < 5 || platform::Http::Current()->RunningCount() > 0); ++i) {
        runtime->RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    runtime->RunFrames(120); // warm: glyphs rasterised, lists grown
    if (runtime->World().FindAny("marketingCanvas") == nullptr ||
        !runtime->World().FindAny("marketingCanvas")->ActiveInHierarchy() ||
        !runtime->World().FindAny("updateVersionInfo")->ActiveInHierarchy()) {
        state.SkipWithError("the poster and the dialog did not come up");
        return;
    }
    bench::AllocationScope allocations(state);
    for (auto _ : state) {
        runtime->Frame(1.0f / 60.0f);
    }
}
BENCHMARK(BM_IdleFrameAfterTheDocuments);

} // namespace
