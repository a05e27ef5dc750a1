/*
 * These tests run a World frame by frame and check when components hear their steps and when
 * activation, destruction and scene loads take effect. Most read the shared journal, where a Probe
 * writes entries such as "a:Update". A test that compares exact lists must know what the journal
 * already holds, so it often clears it between phases. Destroy and LoadScene only queue their work
 * and a later world.Frame carries it out, so checks stand on both sides of that call. Ref handles
 * show that an object is gone without using its raw pointer.
 */
#include "ProbeWorld.h"
#include "common/Probe.h"

#include "platform/scene/World.h"

#include <gtest/gtest.h>

using platform::GameObject;
using platform::World;
using testing_support::Probe;
using testing_support::TheJournal;

namespace {

// Shorter than the 0.02 s that gives one fixed step, so the number of FixedUpdate calls in such a
// frame varies. Tests that compare whole step lists pass 0.02f instead.
constexpr float kFrame = 1.0f / 60.0f;

using LifecycleTest = scene_testing::ProbeWorldTest;

// Awake and OnEnable are heard inside Make, before any frame has run; Start waits for the first
// frame.
TEST_F(LifecycleTest, FirstFramesRunStepsInFrameOrder) {
    Make("a");
    EXPECT_EQ(Steps("a"), (std::vector<std::string>{"Awake", "OnEnable"}));
    TheJournal().Clear();
    // 0.02 s: exactly one fixed step in the frame.
    world.Frame(0.02f);
    EXPECT_EQ(Steps("a"),
              (std::vector<std::string>{"Start", "FixedUpdate", "Update", "LateUpdate", "OnGUI"}));
    // The second frame must differ only by the missing Start, which a component hears once.
    TheJournal().Clear();
    world.Frame(0.02f);
    EXPECT_EQ(Steps("a"),
              (std::vector<std::string>{"FixedUpdate", "Update", "LateUpdate", "OnGUI"}));
}

TEST_F(LifecycleTest, ComponentsRunInCreationOrder) {
    Make("first");
    Make("second");
    GameObject* third = Make("third");
    // A second Probe on the same object needs its own label, or its entries could not be told from
    // those of "third".
    third->AddComponent<Probe>()->label = "third-b";
    world.Frame(kFrame);
    auto& e = TheJournal().entries;
    EXPECT_LT(TheJournal().IndexOf("first:Update"), TheJournal().IndexOf("second:Update"));
    EXPECT_LT(TheJournal().IndexOf("second:Update"), TheJournal().IndexOf("third:Update"));
    EXPECT_LT(TheJournal().IndexOf("third:Update"), TheJournal().IndexOf("third-b:Update"));
    EXPECT_FALSE(e.empty());
}

// The exact list for the second frame also shows that the maker does not spawn again: another
// "late" would add its own Awake and OnEnable entries.
TEST_F(LifecycleTest, ObjectMadeDuringUpdateStartsNextFrameBeforeItsFixedSteps) {
    GameObject* maker = Make("maker");
    maker->GetComponent<Probe>()->spawnOnUpdate = "late";
    world.Frame(0.02f);
    // Made in Update: awake at once, but no Start and no further step this frame.
    EXPECT_EQ(Steps("late"), (std::vector<std::string>{"Awake", "OnEnable"}));
    TheJournal().Clear();
    world.Frame(0.02f);
    EXPECT_EQ(Steps("late"),
              (std::vector<std::string>{"Start", "FixedUpdate", "Update", "LateUpdate", "OnGUI"}));
}

// The child's own active flag is never touched. It is held back only by its parent, which is
// switched off before the child is made.
TEST_F(LifecycleTest, InactiveObjectsGetNoStepsAndAwakeWaitsForActivation) {
    GameObject* parent = world.CreateObject("parent");
    parent->SetActive(false);
    Make("child", &parent->transform());
    world.Frame(0.02f);
    world.Frame(0.02f);
    EXPECT_TRUE(Steps("child").empty());

    // Activation runs Awake and OnEnable within the call, so they are checked before the next
    // frame.
    parent->SetActive(true);
    EXPECT_EQ(Steps("child"), (std::vector<std::string>{"Awake", "OnEnable"}));
    world.Frame(0.02f);
    EXPECT_EQ(TheJournal().Count("child:Start"), 1);
    EXPECT_EQ(TheJournal().Count("child:Update"), 1);

    // From here the journal is not cleared again, so the last list still begins with the OnDisable
    // of this switch-off.
    TheJournal().Clear();
    parent->SetActive(false);
    world.Frame(0.02f);
    EXPECT_EQ(Steps("child"), (std::vector<std::string>{"OnDisable"}));
    parent->SetActive(true);
    world.Frame(0.02f);
    // Awake and Start ran once only.
    EXPECT_EQ(Steps("child"), (std::vector<std::string>{"OnDisable", "OnEnable", "FixedUpdate",
                                                        "Update", "LateUpdate", "OnGUI"}));
}

// Make has already run Awake and OnEnable, so disabling adds OnDisable at once. Start is put off,
// not lost: it comes in the first frame with the component enabled.
TEST_F(LifecycleTest, DisabledComponentSkipsStepsButIsAwake) {
    GameObject* o = Make("o");
    Probe* p = o->GetComponent<Probe>();
    p->SetEnabled(false);
    world.Frame(0.02f);
    EXPECT_EQ(Steps("o"), (std::vector<std::string>{"Awake", "OnEnable", "OnDisable"}));
    p->SetEnabled(true);
    world.Frame(0.02f);
    EXPECT_EQ(TheJournal().Count("o:Start"), 1);
    EXPECT_EQ(TheJournal().Count("o:Update"), 1);
}

// Destroy only marks the tree for removal, so both the handle and Find still give the parent until
// the next frame ends. The raw pointers must not be used after that frame; the Refs are.
TEST_F(LifecycleTest, DestructionTakesEffectAtEndOfFrame) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", &parent->transform());
    platform::Ref<GameObject> parentRef(parent);
    platform::Ref<GameObject> childRef(child);
    platform::Ref<Probe> childProbe(child->GetComponent<Probe>());
    world.Frame(kFrame);

    world.Destroy(parent);
    EXPECT_TRUE(parentRef) << "still there until the end of the frame";
    EXPECT_EQ(world.Find("parent"), parent);
    world.Frame(kFrame);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_FALSE(childProbe);
    EXPECT_EQ(world.Find("child"), nullptr);
    EXPECT_EQ(TheJournal().Count("child:OnDestroy"), 1);
    EXPECT_EQ(TheJournal().Count("child:OnDisable"), 1);

    // One more frame with an empty journal shows that no removed probe is still being called.
    TheJournal().Clear();
    world.Frame(kFrame);
    EXPECT_TRUE(TheJournal().entries.empty());
}

// After 29 frames 29/60 s, about 0.483 s, has passed and the object must remain; the 30th frame
// reaches 0.5 s and removes it.
TEST_F(LifecycleTest, DelayedDestructionWaitsForGameTime) {
    GameObject* o = Make("o");
    platform::Ref<GameObject> ref(o);
    world.Destroy(o, 0.5f);
    for (int i = 0; i < 29; ++i) {
        world.Frame(kFrame);
    }
    EXPECT_TRUE(ref);
    world.Frame(kFrame);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ImmediateDestructionReadsNullAtOnce) {
    GameObject* o = Make("o");
    Make("kid", &o->transform());
    platform::Ref<GameObject> ref(o);
    world.Frame(kFrame);
    world.DestroyImmediate(o);
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.Find("kid"), nullptr);
    EXPECT_EQ(world.CountActive("o"), 0);
    world.Frame(kFrame);
    // The one Update comes from the frame before the removal; the frame after it must add none.
    EXPECT_EQ(TheJournal().Count("o:Update"), 1);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
    GameObject* o = Make("o");
    platform::Ref<Probe> probe(o->GetComponent<Probe>());
    world.Destroy(probe.Get());
    world.Frame(kFrame);
    EXPECT_FALSE(probe);
    EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(world.Find("o"), o);
}

// With two objects of one name, the lookup gives the first created that qualifies: Find skips
// inactive ones, FindAny does not.
TEST_F(LifecycleTest, FindSeesOnlyActiveObjects) {
    GameObject* a = world.CreateObject("same");
    GameObject* b = world.CreateObject("same");
    EXPECT_EQ(world.Find("same"), a);
    a->SetActive(false);
    EXPECT_EQ(world.Find("same"), b);
    b->SetActive(false);
    EXPECT_EQ(world.Find("same"), nullptr);
    EXPECT_EQ(world.FindAny("same"), a);
    EXPECT_EQ(world.CountActive("same"), 0);
}

// SendMessage returns true when some component took the call, and false for an unknown operation
// or an inactive object.
TEST_F(LifecycleTest, MessagesCallEveryComponentWithTheOperation) {
    GameObject* o = Make("o");
    o->AddComponent<Probe>();
    world.Frame(kFrame);
    EXPECT_TRUE(world.SendMessage(*o, "Add", 5));
    for (const auto& c : o->Components()) {
        // The cast holds because this object carries nothing but Probes.
        EXPECT_EQ(static_cast<Probe*>(c.get())->number, 5);
    }
    EXPECT_TRUE(world.SendMessage(*o, "Ping", 1)); // no-argument operations are called too
    EXPECT_EQ(TheJournal().Count("o:Ping"), 2);
    EXPECT_FALSE(world.SendMessage(*o, "NoSuchOperation", 1));
    o->SetActive(false);
    EXPECT_FALSE(world.SendMessage(*o, "Add", 5));
}

TEST_F(LifecycleTest, SceneLoadKeepsOnlySurvivors) {
    class Source final : public platform::SceneSource {
    public:
        bool BuildScene(World& w, std::string_view name, std::string&) override {
            w.CreateObject("from-" + std::string(name));
            return true;
        }
    } source;
    // The world gets a plain pointer to a local object, which must live until the Frame call below
    // carries out the load.
    world.SetSceneSource(&source);
    GameObject* keeper = Make("keeper");
    keeper->DontDestroyOnLoad();
    platform::Ref<GameObject> gone(Make("gone"));
    world.LoadScene("Game");
    EXPECT_TRUE(gone) << "the load happens at the end of the frame";
    world.Frame(kFrame);
    EXPECT_FALSE(gone);
    EXPECT_EQ(world.Find("keeper"), keeper);
    EXPECT_NE(world.Find("from-Game"), nullptr);
    EXPECT_EQ(world.SceneName(), "Game");
}

// SetParent must recompute b's local values: under a parent scaled by 2, b needs a local scale of
// 0.5 to keep its world scale of 1.
TEST_F(LifecycleTest, ReparentingKeepsWorldPlacement) {
    GameObject* a = world.CreateObject("a");
    a->transform().SetPosition({10, 0, 0});
    a->transform().SetEulerAngles({0, 90, 0});
    a->transform().SetLocalScale({2, 2, 2});
    GameObject* b = world.CreateObject("b");
    b->transform().SetPosition({1, 2, 3});
    b->transform().SetParent(&a->transform());
    const glm::vec3 p = b->transform().Position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);
    EXPECT_NEAR(b->transform().LossyScale().x, 1, 1e-5);
    // The turn of a is about y, so up is the same in its own axes and the world's, and b rises
    // from 2 to 7.
    a->transform().Translate({0, 5, 0});
    EXPECT_NEAR(b->transform().Position().y, 7, 1e-4);
    // A parent inside the object's own subtree is refused.
    EXPECT_FALSE(a->transform().SetParent(&b->transform()));
}

} // namespace
