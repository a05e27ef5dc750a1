#pragma once
// The HTTP backend over libcurl's multi interface. Poll() lets curl move every transfer as
// far as it can without blocking and collects the finished ones, all on the calling (main)
// thread; name lookups run in curl's own resolver threads. Destroying the backend cancels
// whatever still runs.
//
// libcurl itself is opened at the first request (platform/library), not at start, and on a
// thread of its own, so no frame waits for it: requests made meanwhile wait and start at the
// first Poll after it is open. When it cannot be opened, the backend logs why once and every
// request fails as it does with no network.

#include "platform/net/Http.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace platform {

struct CurlFunctions;

class CurlHttp final : public Http {
public:
    CurlHttp();
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    void Start(const std::shared_ptr<HttpTransfer>& transfer) override;
    void Cancel(HttpTransfer& transfer) override;
    void Poll() override;
    std::size_t RunningCount() const override {
        return running_.size() + waiting_.size() + HttpTransfer::DecodesInFlight();
    }

    // While held, no backend opens libcurl: requests wait. The desktop game holds it until
    // its first frame is on screen, so that neither that frame nor its memory pays for
    // libcurl when the game asks for its documents at once. Releasing lets the next Poll
    // open it.
    static void HoldOpening(bool hold);

    // Certificates are checked against the system's store; tests point this at their own
    // authority file. Empty: the system's.
    void SetCaFile(std::string path) { caFile_ = std::move(path); }

    struct Running;

private:
    bool Started();
    void StartOpener();
    void Begin(const std::shared_ptr<HttpTransfer>& transfer);
    void Remove(std::size_t index);

    const CurlFunctions* curl_ = nullptr; // set once libcurl is open
    bool tried_ = false;                  // libcurl has been opened, or failed to open
    std::thread opener_;                  // opens libcurl; `opened_` once it is done
    std::atomic<bool> opened_{false};
    std::vector<std::shared_ptr<HttpTransfer>> waiting_; // sent before libcurl was open
    void* multi_ = nullptr;                              // CURLM, kept out of this header
    std::vector<std::unique_ptr<Running>> running_;
    std::string caFile_;
};

} // namespace platform
