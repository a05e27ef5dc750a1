#pragma once
// The start every benchmark of the real Game scene shares: the runtime started (with whatever
// backends the benchmark installed first), the start scene handed over to "Game", and the
// session controller found. On failure the benchmark is marked skipped with the reason and
// null comes back.

#include "app/Runtime.h"
#include "platform/scene/GameObject.h"
#include "session/MYSpawnManager.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

inline MYSpawnManager* StartGameScene(Runtime& runtime, benchmark::State& state) {
    std::string error;
    if (!runtime.Start(error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    runtime.RunFrames(2);
    platform::GameObject* gamePlay = runtime.World().Find("GamePlay");
    auto* controller = gamePlay != nullptr ? gamePlay->GetComponent<MYSpawnManager>() : nullptr;
    if (controller == nullptr) {
        state.SkipWithError("the Game scene has no MYSpawnManager on GamePlay");
    }
    return controller;
}

} // namespace bench
