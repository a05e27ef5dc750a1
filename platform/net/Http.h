#pragma once
// HTTP GET of small text documents and of images, for the game's remote documents and the
// poster. A request is made, sent, and then awaited by a routine (`co_await request`): the
// transfer runs inside the backend, which is polled once a frame on the main thread, so no
// frame ever waits on the network.
//
//   WebRequest document = WebRequest::Get(url);
//   document.Send();
//   co_await document;                 // resumes in the frame the transfer finished
//   if (document.HasError()) { ... document.Error() ... } else { ... document.Text() ... }
//
// Only http and https addresses are fetched (redirects too, at most kMaxRedirects); TLS
// certificates are verified. A body over the request's cap (1 MiB for documents, 8 MiB for
// images) ends the request with an error. No time-out is set: a server that never answers
// leaves the request running, and the game goes on. Requests still running when the backend
// goes (the game quits) are cancelled and read as finished with an error.
//
// Backends: curl/ (libcurl's multi interface). Without a backend every request fails at once
// with an error, as with no network.

#include "platform/render/Handles.h"
#include "platform/scene/World.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// One transfer as the backend sees it; shared by the request and the backend, so either may
// go first.
struct HttpTransfer {
    std::string url;
    std::size_t maxBytes = 0;
    bool image = false; // decode the body into a texture when it arrives

    bool done = false;
    bool transportError = false; // no answer: address, connection, TLS, cap, cancel
    long status = 0;             // the last HTTP status received, 0 when none
    std::string error;           // empty while there is no error
    std::string body;

    TextureHandle texture; // image requests: the decoded picture, owned by the request
    glm::ivec2 textureSize{0};

    // Marks the transfer finished. An image that arrived is measured by its header first: a
    // body that is not a PNG or JPEG, or a picture over kMaxImageSide on a side, becomes an
    // error without a pixel decoded. Otherwise it is decoded on a thread of its own, and the
    // transfer reads as finished only once CompleteDecode has made the texture; the body
    // is freed once decoded.
    void Finish();
    void Fail(std::string text);
    // On the main thread, where textures are made: true once the transfer is done, after
    // turning a finished decode into the texture. Never waits.
    bool CompleteDecode();
    bool Decoding() const { return decode_ != nullptr; }
    // Pictures decoding on their threads, in every transfer: they count as running.
    static std::size_t DecodesInFlight();

    // No poster needs more; the decoded pixels of a larger picture would take gigabytes.
    static constexpr int kMaxImageSide = 4096;

    HttpTransfer() = default;
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

private:
    struct Decode;
    std::unique_ptr<Decode> decode_;
};

// The HTTP backend: starts transfers and advances them when polled.
class Http {
public:
    virtual ~Http() = default;

    // Starts the transfer (or has it wait until the backend is ready; curl/ opens its library
    // first); one that cannot start is finished with an error, at once or at a following Poll.
    virtual void Start(const std::shared_ptr<HttpTransfer>& transfer) = 0;
    // Stops a running transfer and finishes it with an error; unknown ones are ignored.
    virtual void Cancel(HttpTransfer& transfer) = 0;
    // Advances every running transfer without waiting, and finishes those that are done.
    virtual void Poll() = 0;
    virtual std::size_t RunningCount() const = 0;

    // The backend requests use; null when there is none (requests fail at once).
    static Http* Current();
    static void SetCurrent(Http* http);
};

// Polls the current backend at the start of every frame, before any step, so a routine
// awaiting a request sees it finished in the frame the last bytes came in.
class HttpSystem final : public EngineSystem {
public:
    void BeginFrame() override;
};

class WebRequest {
public:
    static constexpr std::size_t kDocumentCap = std::size_t{1} << 20;
    static constexpr std::size_t kImageCap = std::size_t{8} << 20;
    static constexpr long kMaxRedirects = 5;

    // A GET of a text document (body up to kDocumentCap).
    static WebRequest Get(std::string url);
    // A GET of a PNG or JPEG picture (up to kImageCap), decoded into a texture.
    static WebRequest GetTexture(std::string url);

    WebRequest() = default;
    WebRequest(WebRequest&&) noexcept = default;
    WebRequest& operator=(WebRequest&& other) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    // Cancels a request still running and frees a texture nobody took.
    ~WebRequest();

    // Starts the transfer; sending twice does nothing.
    void Send();
    bool IsSent() const { return sent_; }
    // For an image, also hands a finished decode to the renderer (see CompleteDecode).
    bool IsDone() const { return transfer_ != nullptr && transfer_->CompleteDecode(); }
    // The routine wait: ready once the transfer finished.
    bool IsReady() const { return IsDone(); }

    // No answer at all (address, connection, TLS, size cap, cancelled).
    bool IsNetworkError() const { return IsDone() && transfer_->transportError; }
    // An answer with status 300 or more: an error, or a redirect that was not followed.
    bool IsHttpError() const {
        return IsDone() && !transfer_->transportError && transfer_->status >= 300;
    }
    bool HasError() const { return IsNetworkError() || IsHttpError(); }
    long ResponseCode() const { return transfer_ != nullptr ? transfer_->status : 0; }
    // One line saying what went wrong; empty without an error.
    std::string_view Error() const;
    std::string_view Text() const;
    const std::string& Url() const;

    // Image requests: the picture, still owned by the request.
    TextureHandle Texture() const {
        return transfer_ != nullptr ? transfer_->texture : TextureHandle{};
    }
    glm::ivec2 TextureSize() const {
        return transfer_ != nullptr ? transfer_->textureSize : glm::ivec2{0};
    }
    // Hands the picture over to the caller, who destroys it with the renderer.
    TextureHandle TakeTexture();

    // Cancels a running transfer and frees everything the request holds (body, texture).
    void Dispose();

private:
    explicit WebRequest(std::shared_ptr<HttpTransfer> transfer);

    std::shared_ptr<HttpTransfer> transfer_;
    bool sent_ = false;
};

// Adds "key=value" to an address's query, before any fragment: "?" when it has no query yet,
// "&" otherwise. An empty address stays empty.
std::string WithQuery(std::string_view url, std::string_view query);

} // namespace platform
