#pragma once
// A world for scene tests whose objects carry a Probe, the test component that writes every
// lifecycle step it hears into the shared journal (cleared for each test).

#include "common/Probe.h"

#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scene_testing {

class ProbeWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::RegisterTestTypes();
        testing_support::TheJournal().Clear();
    }
    // An object with a Probe, under `parent` when one is given.
    platform::GameObject* Make(const std::string& name, platform::Transform* parent = nullptr) {
        platform::GameObject* o = world.CreateObject(name, parent);
        o->AddComponent<testing_support::Probe>();
        return o;
    }
    // The steps the journal holds for `who`, in order.
    std::vector<std::string> Steps(const std::string& who) {
        return testing_support::TheJournal().Of(who);
    }

    platform::World world;
};

} // namespace scene_testing
