#pragma once
// The desktop share sheet on screen: an overlay with the picture to share, the title and the
// text, a Share and a Cancel control. The component sits on the overlay's canvas object; one
// request is shown at a time, and a new one replaces a request still on screen (which then
// reports NotShared).

#include "platform/render/Handles.h"
#include "platform/ui/OverlayPanel.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/share/Share.h"

#include <string>

namespace platform {

class RawImage;
class Text;
class TypeRegistry;

class SharePanel : public OverlayPanel {
public:
    Ref<RawImage> picture;
    Ref<Text> title;
    Ref<Text> text;

    static inline SharePanel* instance = nullptr;

    static void Describe(TypeBuilder<SharePanel>& t);
    void Awake() override;
    void OnDestroy() override;

    // Shows the request; Share will open `address`.
    void Present(ShareRequest request, std::string address);
    // The Share control: opens the address and reports Shared when the browser started.
    void Share();
    // The Cancel control (and so the back key): reports NotShared.
    void Cancel();

private:
    void Finish(ShareOutcome outcome, const std::string& chosenApp);
    void FreePicture();

    ShareRequest request_;
    std::string address_;
    bool pending_ = false;
    TextureHandle texture_;
};

// The desktop dialog on screen: a modal overlay with a title, a message and one button.
class DialogPanel : public OverlayPanel {
public:
    Ref<Text> title;
    Ref<Text> message;
    Ref<Text> buttonLabel;

    static inline DialogPanel* instance = nullptr;

    static void Describe(TypeBuilder<DialogPanel>& t);
    void Awake() override;
    void OnDestroy() override;

    void Present(std::string_view titleText, std::string_view messageText,
                 std::string_view button, std::function<void()> action);
    // The button (and so the back key, the dialog's only way out): closes it, runs the action.
    void Press();

private:
    std::function<void()> action_;
};

void RegisterShareTypes(TypeRegistry& registry);

} // namespace platform
