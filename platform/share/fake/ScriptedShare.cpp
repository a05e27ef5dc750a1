/*
 * Finishes the newest kept request or dialog by taking it off its list and then running its
 * callback, if it has one.
 */
#include "platform/share/fake/ScriptedShare.h"

namespace platform {

bool ScriptedShareSheet::Complete(ShareOutcome outcome, const std::string& chosenApp) {
    if (opened.empty()) {
        return false;
    }
    // Taken off the list before the callback runs, so a callback that opens another request leaves
    // this one undisturbed.
    ShareRequest request = std::move(opened.back());
    opened.pop_back();
    if (request.done) {
        request.done(outcome, chosenApp);
    }
    return true;
}

bool ScriptedDialog::Press() {
    if (shown.empty()) {
        return false;
    }
    Shown dialog = std::move(shown.back());
    shown.pop_back();
    if (dialog.action) {
        dialog.action();
    }
    return true;
}

} // namespace platform
