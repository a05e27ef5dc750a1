/*
 * Runs the two overlays through the same cycle: Present stores the callback and fills the widgets,
 * and a control closes the overlay before the callback runs, so the callback may present again at
 * once. SharePanel marks an open request with pending_ and ends it in Finish, which also releases
 * the picture. A panel can be found through instance only once its Awake has run.
 */
#include "platform/share/desktop/SharePanel.h"

#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace platform {
namespace {

void SetLabel(const Ref<Text>& label, std::string_view text) {
    if (label) {
        label->SetText(text);
    }
}

} // namespace

void SharePanel::Describe(TypeBuilder<SharePanel>& t) {
    t.Field("picture", &SharePanel::picture);
    t.Field("title", &SharePanel::title);
    t.Field("text", &SharePanel::text);
    t.Op("Share", &SharePanel::Share);
    t.Op("Cancel", &SharePanel::Cancel);
}

void SharePanel::Awake() {
    instance = this;
}

void SharePanel::OnDestroy() {
    FreePicture();
    // Another panel may have taken over instance since; its registration must survive this one's
    // end.
    if (instance == this) {
        instance = nullptr;
    }
}

void SharePanel::Present(ShareRequest request, std::string address) {
    // The old request is answered before request_ is overwritten, so its callback runs inside this
    // call.
    if (pending_) {
        Finish(ShareOutcome::NotShared, "");
    }
    request_ = std::move(request);
    address_ = std::move(address);
    pending_ = true;
    SetLabel(title, request_.title);
    SetLabel(text, request_.text);
    FreePicture();
    Image image;
    RenderSystem* render = RenderSystem::Current();
    // Without a renderer or a loadable file texture_ stays empty, and the request is shown without
    // its picture.
    if (render != nullptr && LoadImageFile(request_.file, image)) {
        texture_ = render->GetRenderer().CreateTexture(image);
    }
    if (picture) {
        picture->SetTexture(texture_, {image.width, image.height});
    }
    SetOpen(true);
}

void SharePanel::Share() {
    if (!pending_) {
        return;
    }
    const bool started = Device::OpenUrl(address_);
    if (started) {
        Finish(ShareOutcome::Shared, request_.target);
    } else {
        Finish(ShareOutcome::NotShared, "");
    }
}

void SharePanel::Cancel() {
    if (pending_) {
        Finish(ShareOutcome::NotShared, "");
    }
}

void SharePanel::Finish(ShareOutcome outcome, const std::string& chosenApp) {
    const std::string chosen = chosenApp; // may be the request's own target, moved below
    // Cleared ahead of the callback, so a Present made from it does not finish this request a
    // second time.
    pending_ = false;
    SetOpen(false);
    FreePicture();
    // The request goes before its callback runs: the callback may share again.
    ShareRequest finished = std::move(request_);
    request_ = {};
    if (finished.done) {
        finished.done(outcome, chosen);
    }
}

void SharePanel::FreePicture() {
    // The widget drops the handle first, so it does not refer to a destroyed texture.
    if (picture) {
        picture->SetTexture({});
    }
    if (texture_) {
        if (RenderSystem* render = RenderSystem::Current()) {
            render->GetRenderer().DestroyTexture(texture_);
        }
        // Emptied so that a later call, from Present or OnDestroy, does not destroy the same
        // texture twice.
        texture_ = {};
    }
}

void DialogPanel::Describe(TypeBuilder<DialogPanel>& t) {
    t.Field("title", &DialogPanel::title);
    t.Field("message", &DialogPanel::message);
    t.Field("buttonLabel", &DialogPanel::buttonLabel);
    t.Op("Press", &DialogPanel::Press);
}

void DialogPanel::Awake() {
    instance = this;
}

void DialogPanel::OnDestroy() {
    if (instance == this) {
        instance = nullptr;
    }
}

void DialogPanel::Present(std::string_view titleText, std::string_view messageText,
                          std::string_view button, std::function<void()> action) {
    SetLabel(title, titleText);
    SetLabel(message, messageText);
    SetLabel(buttonLabel, button);
    action_ = std::move(action);
    SetOpen(true);
}

void DialogPanel::Press() {
    // A press on a closed dialog is ignored.
    if (!IsOpen()) {
        return;
    }
    SetOpen(false);
    // Run from a local, because the action may call Present, which assigns action_ while the old
    // one is still executing.
    std::function<void()> action = std::move(action_);
    action_ = nullptr;
    if (action) {
        action();
    }
}

void RegisterShareTypes(TypeRegistry& registry) {
    registry.Register<SharePanel>("SharePanel");
    registry.Register<DialogPanel>("DialogPanel");
}

} // namespace platform
