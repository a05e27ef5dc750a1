/*
 * Holds the one shared client pointer, null until SetCurrent; nothing here deletes the client.
 */
#include "platform/gameservices/GameServices.h"

namespace platform {
namespace {
GameServices* gCurrent = nullptr;
} // namespace

GameServices* GameServices::Current() {
    return gCurrent;
}

void GameServices::SetCurrent(GameServices* services) {
    gCurrent = services;
}

} // namespace platform
