#pragma once
// A share sheet and a dialog for tests: the installed apps are a list the test fills, the
// requests and dialogs are kept, and the test completes a request or presses the dialog's
// button when it wants the outcome to arrive.

#include "platform/share/Share.h"

#include <set>
#include <string>
#include <vector>

namespace platform {

class ScriptedShareSheet final : public ShareSheet {
public:
    std::set<std::string, std::less<>> installed;
    std::vector<ShareRequest> opened;

    bool IsAppInstalled(std::string_view package) const override {
        return installed.find(package) != installed.end();
    }
    void Open(ShareRequest request) override { opened.push_back(std::move(request)); }
    // Delivers the outcome of the last request opened; false when none is waiting.
    bool Complete(ShareOutcome outcome, const std::string& chosenApp);
};

class ScriptedDialog final : public NativeDialog {
public:
    struct Shown {
        std::string title;
        std::string message;
        std::string button;
        std::function<void()> action;
    };
    std::vector<Shown> shown;

    void Show(std::string_view title, std::string_view message, std::string_view button,
              std::function<void()> action) override {
        shown.push_back({std::string(title), std::string(message), std::string(button),
                         std::move(action)});
    }
    // Presses the button of the last dialog shown; false when none is up.
    bool Press();
};

} // namespace platform
