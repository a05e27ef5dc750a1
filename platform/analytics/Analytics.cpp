/*
 * Keeps the process-wide pointer to the service in use and the names of the check results.
 * SetCurrent publishes the pointer and Current reads it, answering with a built-in service while
 * it is null.
 */
#include "platform/analytics/Analytics.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<Analytics*> gCurrent{nullptr};

} // namespace

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available:
        return "Available";
    case DependencyStatus::UnavailableDisabled:
        return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
        return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
        return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
        return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired:
        return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating:
        return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
        break;
    }
    // Also the answer for a value outside the enum.
    return "UnavailableOther";
}

Analytics& Analytics::Current() {
    // The do-nothing service: its check fails at once, so nothing is ever sent through it.
    static Analytics nothing;
    Analytics* current = gCurrent.load(std::memory_order_acquire);
    return current != nullptr ? *current : nothing;
}

void Analytics::SetCurrent(Analytics* analytics) {
    // Release pairs with the acquire load in Current, so a thread that gets the pointer also sees
    // the object fully built. The object is not owned, and null brings the fallback back.
    gCurrent.store(analytics, std::memory_order_release);
}

} // namespace platform
