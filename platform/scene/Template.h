#pragma once
// A template: a prepared object tree (tunnel piece, obstacle, ship model, effect) kept
// outside the scene and copied into it on demand. Its objects never run.

#include "platform/scene/GameObject.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Template {
    std::string name;
    std::string file;
    GameObject* root = nullptr;
    // Every object of the tree, parents before children.
    std::vector<std::unique_ptr<GameObject>> objects;
};

} // namespace platform
