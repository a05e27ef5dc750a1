/*
 * Passes share requests and dialogs on to the panel components, found through their static
 * instance pointers. For a share, the address is worked out first; the panel then takes over the
 * request and its callback. With no panel, a share is answered at once with NotShared, while a
 * dialog is logged and its action does not run.
 */
#include "platform/share/desktop/DesktopShare.h"

#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/share/desktop/SharePanel.h"

namespace platform {

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative; the cast keeps both kHex
        // indexes within 0 to 15.
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                           (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_' || u == '~';
        if (plain) {
            out += c;
        } else {
            // Works byte by byte: a space (0x20) becomes %20, a two-byte UTF-8 character becomes
            // two such groups.
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        }
    }
    return out;
}

DesktopShareSheet::DesktopShareSheet(std::string webShareAddress, bool appPresent)
    : webShareAddress_(std::move(webShareAddress)), appPresent_(appPresent) {}

bool DesktopShareSheet::IsAppInstalled(std::string_view /*package*/) const {
    return appPresent_ && Device::HasUrlOpener();
}

std::string DesktopShareSheet::AddressFor(std::string_view text) const {
    if (webShareAddress_.empty()) {
        return std::string(text);
    }
    return webShareAddress_ + PercentEncode(text);
}

void DesktopShareSheet::Open(ShareRequest request) {
    SharePanel* panel = SharePanel::instance;
    if (panel == nullptr) {
        Log::Warning("share: no SharePanel in the scene; the request is not shown");
        if (request.done) {
            request.done(ShareOutcome::NotShared, "");
        }
        return;
    }
    // Built in its own statement: argument order is unspecified, so inside the call request.text
    // might already be moved from.
    std::string address = AddressFor(request.text);
    panel->Present(std::move(request), std::move(address));
}

void DesktopDialog::Show(std::string_view title, std::string_view message,
                         std::string_view button, std::function<void()> action) {
    DialogPanel* panel = DialogPanel::instance;
    if (panel == nullptr) {
        Log::Warning("share: no DialogPanel in the scene; dialog \"" + std::string(title) +
                     "\" not shown");
        return;
    }
    panel->Present(title, message, button, std::move(action));
}

} // namespace platform
