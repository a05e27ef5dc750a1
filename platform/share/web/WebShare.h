#pragma once
// The web build's share sheet: the browser's own (the Web Share API, navigator.share) with the
// request's picture and text where the browser has it, as a phone's system sheet; the in-game
// sheet of the desktop backend otherwise. The browser's answer comes later, from its promise:
// shared when the player picked a target, not shared when they closed the sheet or the
// browser refused.

#include "platform/share/Share.h"
#include "platform/share/desktop/DesktopShare.h"

#include <cstdint>
#include <map>

namespace platform {

class WebShareSheet final : public ShareSheet {
public:
    WebShareSheet(std::string webShareAddress, bool appPresent);
    ~WebShareSheet() override;
    bool IsAppInstalled(std::string_view package) const override;
    void Open(ShareRequest request) override;

    // The browser's answer to the share with this id (called from the page).
    static void Finish(std::uint32_t id, bool shared);

private:
    DesktopShareSheet inGame_;
    std::map<std::uint32_t, ShareRequest> waiting_;
    std::uint32_t nextId_ = 1;
};

} // namespace platform
