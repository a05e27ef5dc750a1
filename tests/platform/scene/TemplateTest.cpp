#include "common/AllocationCounter.h"
#include "common/Probe.h"

#include "platform/scene/SceneLoader.h"

#include <gtest/gtest.h>

#include <string>

using platform::GameObject;
using testing_support::Probe;

namespace {

// A template whose root probe points at its own child (internal) and whose child's probe
// points at the root probe (internal, component) and at another template.
constexpr const char* kShipTemplate = R"({
  "name": "Ship", "tag": "MyFinish", "layer": 15, "position": [1, 2, 3],
  "components": [ { "type": "Probe", "fields": {
      "label": "ship", "number": 7, "amount": 2.5, "other": "Ship/Wing",
      "list": ["Ship/Wing", "Ship", null] } } ],
  "children": [
    { "name": "Wing", "active": false, "rotation": [0, 90, 0],
      "components": [ { "type": "Probe", "enabled": false,
                        "fields": { "label": "wing", "otherProbe": "Ship", "spawn": "Spark" } } ] }
  ]
})";

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::RegisterTestTypes();
        std::string error;
        ASSERT_TRUE(loader.AddTemplate("Spark", R"({"name": "Spark"})", error)) << error;
        ASSERT_TRUE(loader.AddTemplate("Ship", kShipTemplate, error)) << error;
    }
    // Members are destroyed in reverse order, so the world goes before the loader whose templates
    // the spawn fields point at.
    platform::SceneLoader loader{"unused"};
    platform::World world;
};

TEST_F(TemplateTest, CopyKeepsValuesAndRemapsInternalReferences) {
    GameObject* outside = world.CreateObject("outside");
    const platform::Template* ship = loader.FindTemplate("Ship");
    ASSERT_NE(ship, nullptr);
    // A reference out of the template (set on the prototype) must survive the copy.
    ship->root->GetComponent<Probe>()->otherProbe = nullptr;
    // Index 2 exists because the JSON list ends in null; here it gets a target the template does
    // not contain.
    ship->root->GetComponent<Probe>()->list[2] = outside;

    GameObject* a = world.Instantiate(*ship);
    GameObject* b = world.Instantiate(*ship);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->Tag(), "MyFinish");
    EXPECT_EQ(a->Layer(), 15);
    EXPECT_EQ(a->transform().Position(), glm::vec3(1, 2, 3));

    Probe* rootProbe = a->GetComponent<Probe>();
    EXPECT_EQ(rootProbe->number, 7);
    EXPECT_FLOAT_EQ(rootProbe->amount, 2.5f);
    GameObject* wing = &a->transform().GetChild(0)->gameObject();
    EXPECT_FALSE(wing->ActiveSelf());
    EXPECT_EQ(rootProbe->other.Get(), wing) << "points into its own copy";
    EXPECT_EQ(rootProbe->list[0].Get(), wing);
    EXPECT_EQ(rootProbe->list[1].Get(), a);
    EXPECT_EQ(rootProbe->list[2].Get(), outside) << "outside references are kept";

    Probe* wingProbe = wing->GetComponent<Probe>();
    EXPECT_FALSE(wingProbe->Enabled());
    EXPECT_EQ(wingProbe->otherProbe.Get(), rootProbe);
    EXPECT_EQ(wingProbe->spawn.tmpl, loader.FindTemplate("Spark"));
    // The second copy is checked too: two copies of one prototype must not share a wing.
    EXPECT_EQ(b->GetComponent<Probe>()->other.Get(), &b->transform().GetChild(0)->gameObject());

    // The prototype itself never runs and is not in the world.
    EXPECT_EQ(world.Find("Ship"), a);
    // Exactly 2 means a and b are counted and the prototype is not.
    EXPECT_EQ(world.CountActive("Ship"), 2);
}

TEST_F(TemplateTest, CopyRunsAwakeAfterFieldsAreSet) {
    // The journal outlives a single test, so earlier entries are dropped before the copy is made.
    testing_support::TheJournal().Clear();
    world.Instantiate(*loader.FindTemplate("Ship"));
    // "ship" is awake (its label was already copied when Awake ran); the wing is inactive.
    EXPECT_EQ(testing_support::TheJournal().Of("ship"),
              (std::vector<std::string>{"Awake", "OnEnable"}));
    EXPECT_TRUE(testing_support::TheJournal().Of("wing").empty());
}

TEST_F(TemplateTest, CopyOfALiveObjectIsIndependent) {
    GameObject* a = world.Instantiate(*loader.FindTemplate("Ship"));
    a->GetComponent<Probe>()->number = 99;
    // This copies a running object, not a template, so the source value is the changed 99 and not
    // the 7 from the JSON. Its reference to the wing of a must become one to the wing of c.
    GameObject* c = world.Instantiate(*a);
    EXPECT_EQ(c->GetComponent<Probe>()->number, 99);
    c->GetComponent<Probe>()->number = 1;
    EXPECT_EQ(a->GetComponent<Probe>()->number, 99);
    EXPECT_EQ(c->GetComponent<Probe>()->other.Get(), &c->transform().GetChild(0)->gameObject());
}

// Copies a template when it wakes, inside the copy that made it.
class WakeSpawner : public platform::Component {
public:
    platform::TemplateRef spawn;
    platform::Ref<GameObject> made;
    static void Describe(platform::TypeBuilder<WakeSpawner>& t) {
        t.Field("spawn", &WakeSpawner::spawn);
    }
    void Awake() override { made = platform::Instantiate(spawn); }
};

// A copy whose component copies another template as it wakes: both copies point into
// themselves, and every probe of both woke once.
TEST_F(TemplateTest, CopyMadeWhileACopyWakesIsWholeToo) {
    platform::TypeRegistry::Instance().Register<WakeSpawner>("WakeSpawner");
    std::string error;
    ASSERT_TRUE(loader.AddTemplate("Nest", R"({"name": "Nest",
      "components": [{"type": "WakeSpawner", "fields": {"spawn": "Ship"}},
                     {"type": "Probe", "fields": {"label": "nest", "other": "Nest/Egg"}}],
      "children": [{"name": "Egg"}]})",
                                   error))
        << error;
    testing_support::TheJournal().Clear();

    GameObject* nest = world.Instantiate(*loader.FindTemplate("Nest"));

    ASSERT_NE(nest, nullptr);
    EXPECT_EQ(nest->GetComponent<Probe>()->other.Get(),
              &nest->transform().GetChild(0)->gameObject());
    GameObject* ship = nest->GetComponent<WakeSpawner>()->made.Get();
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->GetComponent<Probe>()->other.Get(),
              &ship->transform().GetChild(0)->gameObject());
    EXPECT_EQ(testing_support::TheJournal().Count("nest:Awake"), 1);
    EXPECT_EQ(testing_support::TheJournal().Count("ship:Awake"), 1);
}

// A row of inactive children, each child's probe pointing at the next child (the last at
// the root), as a tunnel piece's parts point at each other.
std::string RowTemplate(int children) {
    std::string text = R"({"name": "Row", "children": [)";
    for (int i = 0; i < children; ++i) {
        const std::string next = i + 1 < children ? "Row/C" + std::to_string(i + 1) : "Row";
        text += (i > 0 ? ", " : "") + std::string(R"({"name": "C)") + std::to_string(i) +
                R"(", "active": false, "components": [{"type": "Probe", "fields": {"other": ")" +
                next + R"("}}]})";
    }
    return text + "]}";
}

// Once a first copy is made, a copy allocates for what it makes (each child's object and
// probe with the life token of each, its list of components; the root's object, token and
// list of children) and for the world's lists growing now and then, not for the tables that
// match originals to copies, nor for lists grown one item at a time, nor for the batch of
// components to wake: a tunnel piece is laid this way every second of a run.
TEST_F(TemplateTest, LaterCopiesAllocateOnlyForWhatTheyMake) {
    constexpr int kChildren = 40;
    std::string error;
    ASSERT_TRUE(loader.AddTemplate("Row", RowTemplate(kChildren), error)) << error;
    const platform::Template* row = loader.FindTemplate("Row");
    ASSERT_NE(row, nullptr);
    world.Instantiate(*row);

    const testing_support::AllocationScope allocations;
    GameObject* copy = world.Instantiate(*row);
    const long made = allocations.Count();

    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->transform().ChildCount(), kChildren);
    GameObject* last = &copy->transform().GetChild(kChildren - 1)->gameObject();
    EXPECT_EQ(copy->transform().GetChild(0)->gameObject().GetComponent<Probe>()->other.Get(),
              &copy->transform().GetChild(1)->gameObject());
    EXPECT_EQ(last->GetComponent<Probe>()->other.Get(), copy);
    constexpr long kPerChild = 5;
    constexpr long kRootAndGrowth = 8;
    EXPECT_LE(made, kPerChild * kChildren + kRootAndGrowth);
}

} // namespace
