/*
 * Keeps one process-wide share sheet and one dialog, which SetCurrent installs and Current hands
 * out.
 */
#include "platform/share/Share.h"

namespace platform {
namespace {
// Not owned: SetCurrent deletes nothing, and Current gives null until a sheet has been set.
ShareSheet* gSheet = nullptr;
NativeDialog* gDialog = nullptr;
} // namespace

const char* ShareOutcomeName(ShareOutcome outcome) {
    switch (outcome) {
    case ShareOutcome::Shared:
        return "Shared";
    case ShareOutcome::NotShared:
        return "NotShared";
    case ShareOutcome::Undetermined:
        break;
    }
    return "Undetermined";
}

ShareSheet* ShareSheet::Current() {
    return gSheet;
}

void ShareSheet::SetCurrent(ShareSheet* sheet) {
    gSheet = sheet;
}

NativeDialog* NativeDialog::Current() {
    return gDialog;
}

void NativeDialog::SetCurrent(NativeDialog* dialog) {
    gDialog = dialog;
}

} // namespace platform
