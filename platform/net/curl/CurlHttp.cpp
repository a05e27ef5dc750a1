/*
 * Runs downloads side by side on one libcurl multi handle, advanced from Poll without waiting.
 * Requests made before the library has been tried queue in waiting_ while a thread opens it; the
 * first Poll after that joins the thread and begins them in order. From then on Start begins a
 * transfer directly. Each running transfer has an entry in running_ that owns its easy handle, and
 * Poll turns curl's completion messages into Finish or Fail before Remove frees the entry.
 */
#include "platform/net/curl/CurlHttp.h"

#include "platform/library/SharedLibrary.h"
#include "platform/log/Log.h"

#include <curl/curl.h>

#include <mutex>
#include <string>

namespace platform {

// libcurl's functions, opened at the first request (platform/library).
#define SKYREACH_CURL_FUNCTIONS(X)                                                                 \
    X(global_init, curl_global_init)                                                               \
    X(multi_init, curl_multi_init) X(multi_cleanup, curl_multi_cleanup)                            \
        X(multi_add_handle, curl_multi_add_handle)                                                 \
            X(multi_remove_handle, curl_multi_remove_handle) X(multi_perform, curl_multi_perform)  \
                X(multi_info_read, curl_multi_info_read) X(multi_strerror, curl_multi_strerror)    \
                    X(easy_init, curl_easy_init) X(easy_cleanup, curl_easy_cleanup)                \
                        X(easy_setopt, curl_easy_setopt) X(easy_getinfo, curl_easy_getinfo)        \
                            X(easy_strerror, curl_easy_strerror)
// Where the library is opened on use, one listed function that it lacks makes Get() return null,
// and every download then fails.
SKYREACH_LIBRARY(CurlFunctions, OpenCurl, SKYREACH_CURL_SONAME, SKYREACH_CURL_FUNCTIONS)

struct CurlHttp::Running {
    CURL* easy = nullptr;
    std::shared_ptr<HttpTransfer> transfer;
    // Set by Receive, because curl itself reports that stop only as a general write error.
    bool overCap = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

CURLM* Multi(void* multi) {
    return static_cast<CURLM*>(multi);
}

// Rounds down to whole MiB: 8388608 bytes give "8 MiB".
std::string SizeText(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// Appends the received bytes; past the cap the transfer is stopped (returning less than was
// given makes curl end it with a write error).
size_t Receive(char* data, size_t size, size_t count, void* user) {
    auto* running = static_cast<CurlHttp::Running*>(user);
    const size_t bytes = size * count;
    std::string& body = running->transfer->body;
    // With a cap of 1048576 and 1040000 bytes held, a block of 16384 would make 1056384, so it is
    // refused whole. A body of exactly the cap passes.
    if (body.size() + bytes > running->transfer->maxBytes) {
        running->overCap = true;
        return 0;
    }
    body.append(data, bytes);
    return bytes;
}

std::atomic<bool> gHeld{false};

void GlobalInit(const CurlFunctions& curl) {
    // The flag belongs to the process, so a second backend does not initialise curl again.
    static std::once_flag once;
    std::call_once(once, [&curl] { curl.global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlHttp::CurlHttp() = default;

void CurlHttp::HoldOpening(bool hold) {
    gHeld.store(hold);
}

// Opening libcurl and its thirty-odd libraries takes several milliseconds: a thread does it,
// and the requests wait for the first Poll after.
void CurlHttp::StartOpener() {
    // Joinable means an opener was started and not yet collected; assigning a new thread over it
    // would end the program.
    if (opener_.joinable() || gHeld.load()) {
        return;
    }
    opened_.store(false);
    opener_ = std::thread([this] {
        // The result stays in OpenCurl's static table; Started looks at it later and reports a
        // failure.
        OpenCurl();
        opened_.store(true, std::memory_order_release);
    });
}

// Takes libcurl's functions (the opener has run by now) and makes the multi handle, at the
// first request that begins; false, said once, when either fails.
bool CurlHttp::Started() {
    // The first outcome is final: a failure is not tried again, and later requests fail without
    // another log line.
    if (tried_) {
        return multi_ != nullptr;
    }
    tried_ = true;
    const LibraryTable<CurlFunctions>& library = OpenCurl();
    if (library.Get() == nullptr) {
        Log::Error("http: libcurl cannot be used (" + library.error +
                   "); every download will fail");
        return false;
    }
    curl_ = library.Get();
    // Curl's global set-up has to come before the first handle is made.
    GlobalInit(*curl_);
    multi_ = curl_->multi_init();
    if (multi_ == nullptr) {
        Log::Error("http: libcurl could not start; every download will fail");
    }
    return multi_ != nullptr;
}

CurlHttp::~CurlHttp() {
    if (opener_.joinable()) {
        // The opener writes to opened_ in this object, so it must have ended before the members
        // go.
        opener_.join();
    }
    for (const std::shared_ptr<HttpTransfer>& transfer : waiting_) {
        transfer->Fail("cancelled: the game is closing");
    }
    while (!running_.empty()) {
        // Failed first, so a request that still shares the transfer reads it as finished; Remove
        // then drops the backend's share. Going from the back, no entries have to shift.
        running_.back()->transfer->Fail("cancelled: the game is closing");
        Remove(running_.size() - 1);
    }
    if (multi_ != nullptr) {
        curl_->multi_cleanup(Multi(multi_));
    }
}

void CurlHttp::Start(const std::shared_ptr<HttpTransfer>& transfer) {
    if (!tried_) {
        waiting_.push_back(transfer);
        // Does nothing while opening is held; Poll tries again as long as requests wait.
        StartOpener();
        return;
    }
    Begin(transfer);
}

void CurlHttp::Begin(const std::shared_ptr<HttpTransfer>& transfer) {
    if (!Started()) {
        transfer->Fail("the network library did not start");
        return;
    }
    CURL* easy = curl_->easy_init();
    if (easy == nullptr) {
        transfer->Fail("the network library could not make a request");
        return;
    }
    auto running = std::make_unique<Running>();
    // A bare pointer that the entry's destructor does not free: each way out from here needs
    // easy_cleanup.
    running->easy = easy;
    running->transfer = transfer;
    curl_->easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
    curl_->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Set apart from the first address's protocols, so that a redirect cannot lead to another
    // scheme.
    curl_->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // easy_setopt is variadic and reads a long for such options, hence the L suffixes.
    curl_->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_->easy_setopt(easy, CURLOPT_MAXREDIRS, WebRequest::kMaxRedirects);
    curl_->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl check that the certificate's name matches the host.
    curl_->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile_.empty()) {
        curl_->easy_setopt(easy, CURLOPT_CAINFO, caFile_.c_str());
    }
    // Keeps curl from using signals, which do not suit a program with several threads.
    curl_->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Ends a transfer early when the server announces too large a body; Receive covers lengths
    // that were not announced.
    curl_->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                       static_cast<curl_off_t>(transfer->maxBytes));
    curl_->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Receive);
    // Curl keeps this pointer and the error buffer's, so the entry lives on the heap, where it
    // stays put while running_ grows or shifts.
    curl_->easy_setopt(easy, CURLOPT_WRITEDATA, running.get());
    curl_->easy_setopt(easy, CURLOPT_ERRORBUFFER, running->errorText);
    curl_->easy_setopt(easy, CURLOPT_PRIVATE, running.get());
    curl_->easy_setopt(easy, CURLOPT_USERAGENT, "skyreach");
    const CURLMcode added = curl_->multi_add_handle(Multi(multi_), easy);
    if (added != CURLM_OK) {
        // The entry has not joined running_, so Remove will not see it and the handle is freed
        // here.
        curl_->easy_cleanup(easy);
        transfer->Fail(std::string("the request could not start: ") + curl_->multi_strerror(added));
        return;
    }
    running_.push_back(std::move(running));
}

void CurlHttp::Cancel(HttpTransfer& transfer) {
    // A transfer is in one of the two lists or, once finished, in neither, and then nothing
    // happens.
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        if (waiting_[i].get() == &transfer) {
            transfer.Fail("cancelled");
            waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    for (std::size_t i = 0; i < running_.size(); ++i) {
        if (running_[i]->transfer.get() == &transfer) {
            transfer.Fail("cancelled");
            Remove(i);
            return;
        }
    }
}

void CurlHttp::Remove(std::size_t index) {
    Running& running = *running_[index];
    // The order is fixed: the handle leaves the multi handle, is freed, and only then goes the
    // entry whose buffers it points to.
    curl_->multi_remove_handle(Multi(multi_), running.easy);
    curl_->easy_cleanup(running.easy);
    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(index));
}

void CurlHttp::Poll() {
    if (!waiting_.empty() && !opener_.joinable()) {
        StartOpener(); // released since the requests came
    }
    if (opener_.joinable() && opened_.load(std::memory_order_acquire)) {
        // Setting opened_ is the thread's last step, so this join hardly waits.
        opener_.join();
        const std::vector<std::shared_ptr<HttpTransfer>> waiting = std::move(waiting_);
        waiting_.clear();
        for (const std::shared_ptr<HttpTransfer>& transfer : waiting) {
            // The first call runs Started, which sets tried_ and so ends the queueing.
            Begin(transfer);
        }
    }
    if (running_.empty()) {
        return; // idle frames do not touch curl
    }
    int stillRunning = 0;
    const CURLMcode performed = curl_->multi_perform(Multi(multi_), &stillRunning);
    if (performed != CURLM_OK) {
        Log::Error(std::string("http: ") + curl_->multi_strerror(performed));
    }
    int left = 0;
    while (CURLMsg* message = curl_->multi_info_read(Multi(multi_), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // Handle and result are copied out because the message is no longer valid once Remove has
        // taken the handle away.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        for (std::size_t i = 0; i < running_.size(); ++i) {
            Running& running = *running_[i];
            if (running.easy != easy) {
                continue;
            }
            HttpTransfer& transfer = *running.transfer;
            long status = 0;
            curl_->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            transfer.status = status;
            // Tested before the general failure, so the user reads about the size and not about a
            // write error.
            if (running.overCap || result == CURLE_FILESIZE_EXCEEDED) {
                transfer.body.clear();
                transfer.Fail("the body is larger than " + SizeText(transfer.maxBytes));
            } else if (result != CURLE_OK) {
                transfer.body.clear();
                // The buffer usually holds the more exact reason, but curl may leave it empty.
                transfer.Fail(running.errorText[0] != '\0'
                                  ? std::string(running.errorText)
                                  : std::string(curl_->easy_strerror(result)));
            } else if (status >= 300) {
                // A redirect is followed where it says where to; one that does not (a 302
                // without Location) is no document.
                transfer.error = "HTTP " + std::to_string(status);
                // Finish, not Fail: transportError stays false, so a 404 reads as an HTTP error
                // with the text "HTTP 404" and keeps its body.
                transfer.Finish();
            } else {
                transfer.Finish();
            }
            // Frees the entry that `running` refers to and shifts the later ones, so the search
            // has to stop here.
            Remove(i);
            break;
        }
    }
}

} // namespace platform
