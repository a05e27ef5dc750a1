// Removing object trees: a removal in a running frame allocates nothing, and a removal started
// from inside another (a component that takes a second tree with it as it goes) leaves both
// trees fully removed.

#include "ProbeWorld.h"
#include "common/AllocationCounter.h"
#include "common/Probe.h"

#include "platform/scene/World.h"

#include <gtest/gtest.h>

using platform::GameObject;
using platform::World;
using testing_support::Probe;
using testing_support::TheJournal;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Takes `other`'s tree with it, at once, when it is disabled or destroyed.
class Taker : public platform::Component {
public:
    platform::Ref<GameObject> other;
    bool onDisable = false;

    void OnDisable() override {
        if (onDisable) {
            TakeOther();
        }
    }
    void OnDestroy() override {
        if (!onDisable) {
            TakeOther();
        }
    }

private:
    void TakeOther() {
        if (GameObject* o = other.Get()) {
            platform::DestroyImmediate(o);
        }
    }
};

// Shows `covered` again when it is switched off, as a panel does with the panels it hid.
class Uncoverer : public platform::Component {
public:
    platform::Ref<GameObject> covered;

    void OnDisable() override {
        if (GameObject* o = covered.Get()) {
            o->SetActive(true);
        }
    }
};

class DestroyTreeTest : public scene_testing::ProbeWorldTest {
protected:
    // A root with two children, the first of them with a child of its own.
    GameObject* MakeTree(const std::string& name) {
        GameObject* root = Make(name);
        GameObject* first = Make(name + "-a", &root->transform());
        Make(name + "-a1", &first->transform());
        Make(name + "-b", &root->transform());
        return root;
    }
};

TEST_F(DestroyTreeTest, RemovingATreeInAFrameAllocatesNothing) {
    // Bare objects: the probes' journal would allocate for itself.
    auto tree = [&] {
        GameObject* root = world.CreateObject("root");
        for (int i = 0; i < 5; ++i) {
            world.CreateObject("leaf",
                               &world.CreateObject("twig", &root->transform())->transform());
        }
        return root;
    };
    GameObject* first = tree();
    GameObject* second = tree();
    world.Frame(kFrame);
    platform::Ref<GameObject> gone(second);

    world.Destroy(first);
    world.Destroy(second, 0.05f);
    const testing_support::AllocationScope allocations;
    for (int i = 0; i < 5; ++i) {
        world.Frame(kFrame);
    }
    EXPECT_EQ(allocations.Count(), 0);
    EXPECT_FALSE(gone);
    EXPECT_EQ(world.Objects().size(), 0u);
}

// Whether the second removal starts while the first switches its components off or while it
// destroys them, every object of both trees ends destroyed, each probe once.
TEST_F(DestroyTreeTest, ARemovalInsideAnotherFinishesBoth) {
    for (const bool onDisable : {true, false}) {
        SCOPED_TRACE(onDisable ? "from OnDisable" : "from OnDestroy");
        TheJournal().Clear();
        GameObject* outer = MakeTree("outer");
        GameObject* inner = MakeTree("inner");
        auto* taker = outer->AddComponent<Taker>();
        taker->other = inner;
        taker->onDisable = onDisable;
        world.Frame(kFrame);

        world.DestroyImmediate(outer);
        for (const char* name : {"outer", "outer-a", "outer-a1", "outer-b", "inner", "inner-a",
                                 "inner-a1", "inner-b"}) {
            EXPECT_EQ(TheJournal().Count(std::string(name) + ":OnDisable"), 1) << name;
            EXPECT_EQ(TheJournal().Count(std::string(name) + ":OnDestroy"), 1) << name;
        }
        world.Frame(kFrame);
        EXPECT_EQ(world.Objects().size(), 0u);
    }
}

// The panel going with its tree must not switch on a covered panel of the same tree: that
// one's components would be destroyed while enabled, still listed as drawn or listening.
TEST_F(DestroyTreeTest, NothingInATreeBeingRemovedIsSwitchedOnAgain) {
    GameObject* root = Make("canvas");
    GameObject* covered = Make("covered", &root->transform());
    GameObject* panel = Make("panel", &root->transform());
    panel->AddComponent<Uncoverer>()->covered = covered;
    covered->SetActive(false);
    world.Frame(kFrame);
    TheJournal().Clear();

    world.DestroyImmediate(root);
    EXPECT_EQ(TheJournal().Count("covered:OnEnable"), 0);
    EXPECT_EQ(TheJournal().Count("covered:OnDisable"), 0);
    for (const char* name : {"canvas", "panel"}) {
        EXPECT_EQ(TheJournal().Count(std::string(name) + ":OnDisable"), 1) << name;
    }
    world.Frame(kFrame);
    EXPECT_EQ(world.Objects().size(), 0u);
}

} // namespace
