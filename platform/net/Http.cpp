/*
 * Takes a request from its address to a finished document or texture. WebRequest::Send checks the
 * address and gives the shared transfer to the current backend, which HttpSystem polls once a
 * frame and which ends the transfer through Finish or Fail. A good picture takes one more step:
 * Finish starts a decode and leaves the transfer unfinished, and CompleteDecode, reached through
 * IsDone, makes the texture later. Disposing a request cancels what still runs and frees an
 * untaken texture.
 */
#include "platform/net/Http.h"

#include "platform/portable/Beside.h"

#include "platform/render/ImageCodec.h"
#include "platform/render/ImageHeader.h"
#include "platform/render/RenderSystem.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <span>
#include <system_error>
#include <utility>

namespace platform {
namespace {

// Not owned: set it back to null before the backend is destroyed, as frames and requests call
// through it.
Http* gCurrent = nullptr;

Renderer* CurrentRenderer() {
    RenderSystem* system = RenderSystem::Current();
    return system != nullptr ? &system->GetRenderer() : nullptr;
}

void FreeTexture(TextureHandle& texture) {
    if (texture) {
        if (Renderer* renderer = CurrentRenderer()) {
            renderer->DestroyTexture(texture);
        }
        texture = {};
    }
}

} // namespace

Http* Http::Current() {
    return gCurrent;
}

void Http::SetCurrent(Http* http) {
    gCurrent = http;
}

void HttpSystem::BeginFrame() {
    if (Http* http = Http::Current()) {
        http->Poll();
    }
}

void HttpTransfer::Fail(std::string text) {
    transportError = true;
    error = std::move(text);
    done = true;
}

// A picture being decoded away from the main thread. The worker owns the body while it
// decodes; the transfer waits for it only when it goes before the decode is through (the game
// closing), never in a frame.
struct HttpTransfer::Decode {
    std::future<bool> done;
    Image picture;
    std::string body;
};

namespace {

// Counts decodes not yet collected, including those whose thread has ended; CompleteDecode or the
// destructor takes each one off.
std::atomic<std::size_t> gDecodes{0};

bool DecodeBody(const std::string& body, Image& picture) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
    return DecodeImage(std::span<const std::uint8_t>(bytes, body.size()), picture);
}

} // namespace

HttpTransfer::~HttpTransfer() {
    if (decode_ != nullptr) {
        // Decode's members are destroyed in reverse order, body and picture before the future, so
        // without this wait the worker could use freed memory.
        decode_->done.wait();
        --gDecodes;
    }
}

std::size_t HttpTransfer::DecodesInFlight() {
    return gDecodes.load();
}

void HttpTransfer::Finish() {
    done = true;
    // The body of an answer such as a 404 stays as received and is not treated as a picture.
    if (!image || transportError || status >= 300) {
        return;
    }
    ImageHeader header;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
    if (!ReadImageHeader(std::span<const std::uint8_t>(bytes, body.size()), header)) {
        // Assigning a new string gives the memory back, where clear() would usually keep the
        // capacity.
        body = std::string();
        Fail("the download is not a PNG or JPEG picture");
        return;
    }
    // A side of exactly 4096 passes; 4097 x 10 is refused.
    if (header.width > kMaxImageSide || header.height > kMaxImageSide) {
        body = std::string();
        Fail("the picture is " + std::to_string(header.width) + " x " +
             std::to_string(header.height) + " pixels, more than " + std::to_string(kMaxImageSide) +
             " x " + std::to_string(kMaxImageSide));
        return;
    }
    // Taken back until CompleteDecode runs, so nobody sees a finished request without its texture.
    done = false;
    auto decode = std::make_unique<Decode>();
    decode->body = std::move(body);
    body = std::string();
    // The Decode stays at this heap address when its unique_ptr moves into decode_, so the worker
    // may keep the bare pointer.
    Decode* d = decode.get();
    const auto decodeNow = [d] {
        // Leaves a future that is already ready, so CompleteDecode needs no separate path for a
        // decode done in the frame.
        std::promise<bool> now;
        now.set_value(DecodeBody(d->body, d->picture));
        d->done = now.get_future();
    };
#if SKYREACH_ONE_THREAD
    // The browser's page has one thread: its frame decodes the picture.
    decodeNow();
#else
    try {
        // The async policy matters: a deferred task would never report ready to the zero wait in
        // CompleteDecode, and the request would never finish.
        d->done = std::async(std::launch::async, [d] { return DecodeBody(d->body, d->picture); });
    } catch (const std::system_error&) {
        // No thread to be had (a process at its limit): the frame decodes it after all.
        decodeNow();
    }
#endif
    decode_ = std::move(decode);
    ++gDecodes;
}

bool HttpTransfer::CompleteDecode() {
    if (decode_ == nullptr) {
        return done;
    }
    if (decode_->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return false;
    }
    // Emptying decode_ keeps the destructor from counting this decode off a second time; the body
    // and pixels are freed on return.
    const std::unique_ptr<Decode> finished = std::move(decode_);
    --gDecodes;
    done = true;
    if (!finished->done.get()) {
        Fail("the download is not a PNG or JPEG picture");
        return true;
    }
    textureSize = {finished->picture.width, finished->picture.height};
    // Without a renderer the request still finishes without an error, with its size set and an
    // empty texture handle.
    if (Renderer* renderer = CurrentRenderer()) {
        texture = renderer->CreateTexture(finished->picture);
    }
    return true;
}

WebRequest::WebRequest(std::shared_ptr<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}

WebRequest WebRequest::Get(std::string url) {
    auto transfer = std::make_shared<HttpTransfer>();
    transfer->url = std::move(url);
    transfer->maxBytes = kDocumentCap;
    return WebRequest(std::move(transfer));
}

WebRequest WebRequest::GetTexture(std::string url) {
    auto transfer = std::make_shared<HttpTransfer>();
    transfer->url = std::move(url);
    transfer->maxBytes = kImageCap;
    transfer->image = true;
    return WebRequest(std::move(transfer));
}

WebRequest& WebRequest::operator=(WebRequest&& other) noexcept {
    if (this != &other) {
        // The old transfer is cancelled and its texture freed before the pointer is replaced, as
        // nothing else would do it.
        Dispose();
        transfer_ = std::move(other.transfer_);
        sent_ = std::exchange(other.sent_, false);
    }
    return *this;
}

WebRequest::~WebRequest() {
    Dispose();
}

void WebRequest::Send() {
    if (sent_ || transfer_ == nullptr) {
        return;
    }
    // Set before the checks, so a request refused below counts as sent and reads as finished with
    // an error.
    sent_ = true;
    if (transfer_->url.empty()) {
        transfer_->Fail("no address is set for this request");
        return;
    }
    // The network library reads the address up to its first NUL: another address than the
    // one given would be fetched.
    if (transfer_->url.find('\0') != std::string::npos) {
        transfer_->Fail("the address holds a NUL character");
        return;
    }
    Http* http = Http::Current();
    if (http == nullptr) {
        transfer_->Fail("no network service in this build");
        return;
    }
    http->Start(transfer_);
}

std::string_view WebRequest::Error() const {
    return transfer_ != nullptr ? std::string_view(transfer_->error) : std::string_view();
}

std::string_view WebRequest::Text() const {
    return transfer_ != nullptr ? std::string_view(transfer_->body) : std::string_view();
}

const std::string& WebRequest::Url() const {
    static const std::string kNone;
    return transfer_ != nullptr ? transfer_->url : kNone;
}

TextureHandle WebRequest::TakeTexture() {
    if (transfer_ == nullptr) {
        return {};
    }
    // Leaves an empty handle behind, so Dispose cannot destroy the caller's texture and a second
    // call returns nothing.
    return std::exchange(transfer_->texture, TextureHandle{});
}

void WebRequest::Dispose() {
    if (transfer_ == nullptr) {
        return;
    }
    // A transfer still decoding also gets here; the backend no longer knows it and ignores the
    // call. The reset below may then wait for the worker in the transfer's destructor.
    if (sent_ && !transfer_->done) {
        if (Http* http = Http::Current()) {
            http->Cancel(*transfer_);
        }
    }
    FreeTexture(transfer_->texture);
    transfer_.reset();
}

std::string WithQuery(std::string_view url, std::string_view query) {
    if (url.empty()) {
        return std::string();
    }
    // With "k=2", "a/b?x=1#top" splits into "a/b?x=1" and "#top" and becomes "a/b?x=1&k=2#top";
    // "a/b?" becomes "a/b?k=2". The query is added as given, without escaping.
    const std::size_t hash = url.find('#');
    const std::string_view head = url.substr(0, hash);
    const std::string_view tail =
        hash == std::string_view::npos ? std::string_view() : url.substr(hash);
    std::string out(head);
    if (head.find('?') == std::string_view::npos) {
        out += '?';
    } else if (head.back() != '?' && head.back() != '&') {
        out += '&';
    }
    out += query;
    out += tail;
    return out;
}

} // namespace platform
