#pragma once
// The system share sheet and native dialogs. A share request carries a title, one file, a
// text and the one app it goes to; its outcome arrives later, as a separate event, through
// the request's callback. A dialog has a title, a message and one button whose action runs
// when it is pressed. All calls come from the main thread.
//
// Backends: desktop/ (an in-game share sheet that shares through the browser, an in-game
// modal dialog); fake/ (scripted outcomes for tests).

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class ShareOutcome { Undetermined, Shared, NotShared };
// "Undetermined", "Shared", "NotShared": the names the debug log shows.
const char* ShareOutcomeName(ShareOutcome outcome);

struct ShareRequest {
    std::string title;
    std::string file; // path of the one attachment
    std::string text;
    std::string target; // package of the app the request goes straight to
    // The outcome and the identifier of the app the player picked (empty when none).
    std::function<void(ShareOutcome, const std::string&)> done;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual bool IsAppInstalled(std::string_view package) const = 0;
    // Shows the request; a sheet that cannot show it reports NotShared through `done`.
    virtual void Open(ShareRequest request) = 0;

    static ShareSheet* Current();
    static void SetCurrent(ShareSheet* sheet);
};

class NativeDialog {
public:
    virtual ~NativeDialog() = default;
    virtual void Show(std::string_view title, std::string_view message, std::string_view button,
                      std::function<void()> action) = 0;

    static NativeDialog* Current();
    static void SetCurrent(NativeDialog* dialog);
};

} // namespace platform
