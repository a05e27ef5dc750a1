/*
 * Hands a share request to the browser's own share sheet, or to the in-game sheet when the browser
 * has none. Open starts the JavaScript share under a new id and keeps the request in waiting_.
 * When the promise settles, the exported C function brings that id back to Finish, which finds the
 * sheet through gSheet and runs the request's callback.
 */
#include "platform/share/web/WebShare.h"

#include "platform/log/Log.h"

#include <emscripten.h>

#include <utility>

namespace platform {
namespace {

WebShareSheet* gSheet = nullptr;

// Shares through navigator.share and answers through skyreach_share_done; 0 when the browser
// has no share sheet, so the caller shows the in-game one. (JavaScript: not for clang-format.)
// clang-format off
EM_JS(int, WebShareStart, (unsigned id, const char* title, const char* text, const char* file), {
    if (!navigator.share) return 0;
    const data = { title: UTF8ToString(title), text: UTF8ToString(text) };
    const path = UTF8ToString(file);
    try {
        if (path && typeof File !== 'undefined') {
            const bytes = FS.readFile(path);
            const picture = new File([bytes], path.split('/').pop(), { type: 'image/png' });
            // Without file support the title and text are still shared, just without the picture.
            if (navigator.canShare && navigator.canShare({ files: [picture] })) data.files = [picture];
        }
    } catch (e) {
        console.warn('skyreach: the picture to share cannot be read', e);
    }
    navigator.share(data).then(() => Module._skyreach_share_done(id, 1),
                               () => Module._skyreach_share_done(id, 0));
    return 1;
});
// clang-format on

} // namespace

WebShareSheet::WebShareSheet(std::string webShareAddress, bool appPresent)
    : inGame_(std::move(webShareAddress), appPresent) {
    gSheet = this;
}

WebShareSheet::~WebShareSheet() {
    // A sheet constructed later takes over the pointer, and destroying the earlier one must not
    // clear it.
    if (gSheet == this) {
        gSheet = nullptr;
    }
}

bool WebShareSheet::IsAppInstalled(std::string_view package) const {
    return inGame_.IsAppInstalled(package);
}

void WebShareSheet::Open(ShareRequest request) {
    const std::uint32_t id = nextId_++;
    if (WebShareStart(id, request.title.c_str(), request.text.c_str(), request.file.c_str()) == 0) {
        inGame_.Open(std::move(request));
        return;
    }
    Log::Info("share: the browser's share sheet is open");
    // Promise handlers run only after the current call stack has unwound, so the entry is in place
    // before an answer looks for it.
    waiting_.emplace(id, std::move(request));
}

void WebShareSheet::Finish(std::uint32_t id, bool shared) {
    if (gSheet == nullptr) {
        return;
    }
    const auto it = gSheet->waiting_.find(id);
    if (it == gSheet->waiting_.end()) {
        return;
    }
    // Moved out and erased before the callback runs, so done may open another share and change the
    // map.
    ShareRequest request = std::move(it->second);
    gSheet->waiting_.erase(it);
    Log::Info(std::string("share: the browser says ") + (shared ? "shared" : "not shared"));
    if (request.done) {
        request.done(shared ? ShareOutcome::Shared : ShareOutcome::NotShared,
                     shared ? "browser" : "");
    }
}

} // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void skyreach_share_done(unsigned id, int shared) {
    platform::WebShareSheet::Finish(id, shared != 0);
}
