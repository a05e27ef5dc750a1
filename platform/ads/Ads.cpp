/*
 * Keeps the current service in one unowned pointer, null until set.
 */
#include "platform/ads/Ads.h"

namespace platform {
namespace {
Ads* gCurrent = nullptr;
} // namespace

Ads* Ads::Current() {
    return gCurrent;
}

void Ads::SetCurrent(Ads* ads) {
    gCurrent = ads;
}

} // namespace platform
