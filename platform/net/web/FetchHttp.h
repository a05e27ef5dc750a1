#pragma once
// The HTTP backend of the web build, over the browser's fetch (emscripten_fetch). The
// browser runs each transfer; its callbacks only note the result, and Poll, once a frame on
// the main thread, finishes the transfers that are done, so a routine sees a request finish
// in a frame as it does on the desktop. The desktop's rules hold: http and https addresses
// only, the request's size cap (a body that passes it ends the request with an error, as soon
// as the progress shows it), and no time-out. The browser follows redirects itself and checks
// certificates; a server must allow cross-origin reads (CORS) or the browser hides its answer,
// which reads as a network error.

#include "platform/net/Http.h"

#include <memory>
#include <vector>

struct emscripten_fetch_t;

namespace platform {

class FetchHttp final : public Http {
public:
    FetchHttp();
    ~FetchHttp() override;
    FetchHttp(const FetchHttp&) = delete;
    FetchHttp& operator=(const FetchHttp&) = delete;

    void Start(const std::shared_ptr<HttpTransfer>& transfer) override;
    void Cancel(HttpTransfer& transfer) override;
    void Poll() override;
    std::size_t RunningCount() const override {
        return running_.size() + HttpTransfer::DecodesInFlight();
    }

    struct Running;

private:
    void Remove(std::size_t index);
    std::vector<std::unique_ptr<Running>> running_;
};

} // namespace platform
