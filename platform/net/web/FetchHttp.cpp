#include "platform/net/web/FetchHttp.h"

#include "platform/log/Log.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <string>

namespace platform {

// One browser transfer. The fetch's callbacks reach it through userData, so it stays at one
// address (held by pointer) until the fetch is closed.
struct FetchHttp::Running {
    std::shared_ptr<HttpTransfer> transfer;
    emscripten_fetch_t* fetch = nullptr;
    bool finished = false; // a callback came: success, error or the cap passed
    bool overCap = false;
    bool failed = false;
    long status = 0;
};

namespace {

bool IsWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

FetchHttp::Running& Of(emscripten_fetch_t* fetch) {
    return *static_cast<FetchHttp::Running*>(fetch->userData);
}

void OnSuccess(emscripten_fetch_t* fetch) {
    FetchHttp::Running& r = Of(fetch);
    r.finished = true;
    r.status = fetch->status;
}

void OnError(emscripten_fetch_t* fetch) {
    FetchHttp::Running& r = Of(fetch);
    r.finished = true;
    r.status = fetch->status;
    // Status 0: no answer the page may read (network, address, CORS). An HTTP error status is
    // an answer, as on the desktop.
    r.failed = fetch->status == 0;
}

void OnProgress(emscripten_fetch_t* fetch) {
    FetchHttp::Running& r = Of(fetch);
    if (r.transfer != nullptr && fetch->totalBytes > r.transfer->maxBytes) {
        r.overCap = true;
        r.finished = true;
    }
}

} // namespace

FetchHttp::FetchHttp() = default;

FetchHttp::~FetchHttp() {
    while (!running_.empty()) {
        running_.back()->transfer->Fail("cancelled: the game is closing");
        Remove(running_.size() - 1);
    }
}

void FetchHttp::Start(const std::shared_ptr<HttpTransfer>& transfer) {
    if (!IsWebAddress(transfer->url)) {
        transfer->Fail("only http and https addresses are fetched: " + transfer->url);
        return;
    }
    auto running = std::make_unique<Running>();
    running->transfer = transfer;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = OnSuccess;
    attr.onerror = OnError;
    attr.onprogress = OnProgress;
    attr.userData = running.get();
    Running* raw = running.get();
    running_.push_back(std::move(running));
    raw->fetch = emscripten_fetch(&attr, transfer->url.c_str());
    if (raw->fetch == nullptr) {
        transfer->Fail("the browser refused the request: " + transfer->url);
        running_.pop_back();
    }
}

void FetchHttp::Cancel(HttpTransfer& transfer) {
    for (std::size_t i = 0; i < running_.size(); ++i) {
        if (running_[i]->transfer.get() == &transfer) {
            transfer.Fail("cancelled");
            Remove(i);
            return;
        }
    }
}

void FetchHttp::Poll() {
    for (std::size_t i = 0; i < running_.size();) {
        Running& r = *running_[i];
        if (!r.finished) {
            ++i;
            continue;
        }
        HttpTransfer& t = *r.transfer;
        t.status = r.status;
        if (r.overCap || (r.fetch != nullptr && r.fetch->numBytes > t.maxBytes)) {
            t.Fail("the answer is larger than " + std::to_string(t.maxBytes) + " bytes: " + t.url);
        } else if (r.failed) {
            t.status = 0;
            t.Fail("no answer from " + t.url +
                   " (network, address, or the server does not allow cross-origin reads)");
        } else {
            t.body.assign(r.fetch->data, static_cast<std::size_t>(r.fetch->numBytes));
            t.Finish();
        }
        Remove(i);
    }
}

void FetchHttp::Remove(std::size_t index) {
    // Closing a fetch still running aborts it in the browser; its callbacks come no more.
    if (running_[index]->fetch != nullptr) {
        emscripten_fetch_close(running_[index]->fetch);
    }
    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace platform
