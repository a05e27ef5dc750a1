#pragma once
// The desktop share sheet and dialog. The share sheet shows the request in the in-game panel
// of SharePanel.h; its Share opens the web share address of the request's text (the game's
// store page) in the browser and reports Shared when the browser was started, NotShared when
// it was not; Cancel and the back key report NotShared. The target app counts as installed
// when the device has a browser opener, unless the run says there is none (so the dialog path
// can be seen). The dialog is the in-game modal of DialogPanel.h.

#include "platform/share/Share.h"

#include <string>

namespace platform {

class DesktopShareSheet final : public ShareSheet {
public:
    // `webShareAddress` is the start of a web share address, to which the text is appended
    // percent-encoded; empty: the text itself is opened. `appPresent` false: no target app.
    DesktopShareSheet(std::string webShareAddress, bool appPresent);

    bool IsAppInstalled(std::string_view package) const override;
    void Open(ShareRequest request) override;

    // The address Share opens for a request with this text.
    std::string AddressFor(std::string_view text) const;

private:
    std::string webShareAddress_;
    bool appPresent_;
};

class DesktopDialog final : public NativeDialog {
public:
    void Show(std::string_view title, std::string_view message, std::string_view button,
              std::function<void()> action) override;
};

// Percent-encoding of everything but the unreserved characters (letters, digits, -._~).
std::string PercentEncode(std::string_view text);

} // namespace platform
