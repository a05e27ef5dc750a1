/*
 * Carries a web request from an address to text or a texture, in front of whichever backend is
 * installed. The request and the backend share one HttpTransfer: Send hands it over, the backend
 * fills it and ends it through Finish or Fail, and the request's getters read it. `done` is what
 * ends the wait, so a request that cannot even start is still marked finished, through Fail.
 */
#include "platform/net/Http.h"

#include "platform/render/ImageCodec.h"
#include "platform/render/RenderSystem.h"

#include <cstdint>
#include <span>
#include <utility>

namespace platform {
namespace {

Http* gCurrent = nullptr;

Renderer* CurrentRenderer() {
    RenderSystem* system = RenderSystem::Current();
    return system != nullptr ? &system->GetRenderer() : nullptr;
}

// The handle is emptied even when no renderer is left to destroy the texture, so a second call
// does nothing.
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

// `done` is set first because every way out of here must leave the transfer finished. Documents,
// and answers with status 400 or more, return early and keep their body as text.
void HttpTransfer::Finish() {
    done = true;
    if (!image || transportError || status >= 400) {
        return;
    }
    Image picture;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
    if (!DecodeImage(std::span<const std::uint8_t>(bytes, body.size()), picture)) {
        error = "the download is not a PNG or JPEG picture";
        transportError = true;
        // Assigning a new string gives the memory back; clear() would keep the capacity.
        body = std::string();
        return;
    }
    textureSize = {picture.width, picture.height};
    if (Renderer* renderer = CurrentRenderer()) {
        texture = renderer->CreateTexture(picture);
    }
    body = std::string();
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
    // Without this check a self-assignment would dispose of the transfer it is meant to keep.
    if (this != &other) {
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
    // Set before the checks, so a request that fails here counts as sent and is not tried again.
    sent_ = true;
    if (transfer_->url.empty()) {
        transfer_->Fail("no address is set for this request");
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
    // Leaves an empty handle behind, so Dispose does not destroy what the caller now owns.
    return std::exchange(transfer_->texture, TextureHandle{});
}

void WebRequest::Dispose() {
    if (transfer_ == nullptr) {
        return;
    }
    if (sent_ && !transfer_->done) {
        if (Http* http = Http::Current()) {
            http->Cancel(*transfer_);
        }
    }
    FreeTexture(transfer_->texture);
    transfer_.reset();
}

// "page?x=1#top" with "y=2" gives "page?x=1&y=2#top"; "page" gives "page?y=2", and "page?" gets no
// second mark.
std::string WithQuery(std::string_view url, std::string_view query) {
    if (url.empty()) {
        return std::string();
    }
    const std::size_t hash = url.find('#');
    const std::string_view head = url.substr(0, hash);
    const std::string_view tail = hash == std::string_view::npos ? std::string_view() : url.substr(hash);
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
