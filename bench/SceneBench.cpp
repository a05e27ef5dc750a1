// The engine core's per-frame cost and the cost of copying a template.

#include "AllocCounter.h"

#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Stand-ins for game components: a little arithmetic on the transform each step.
class Spinner : public platform::Component {
public:
    // With a step of 1/60 s the default 90 adds 1.5 to the z angle per Update. The field is also
    // described below, so a template may set it by name.
    float speed = 90.0f;
    static void Describe(platform::TypeBuilder<Spinner>& t) { t.Field("speed", &Spinner::speed); }
    void Update() override {
        glm::vec3 e = transform().LocalEulerAngles();
        e.z += speed * platform::Time::deltaTime();
        transform().SetLocalEulerAngles(e);
    }
};

// Places its object at the target's position with 7 taken off z, so a target at z = 10 gives z =
// 3. With no target the object is left where it is.
class Follower : public platform::Component {
public:
    platform::Ref<platform::GameObject> target;
    static void Describe(platform::TypeBuilder<Follower>& t) {
        t.Field("target", &Follower::target);
    }
    void LateUpdate() override {
        if (platform::GameObject* t = target.Get()) {
            const glm::vec3 p = t->transform().Position();
            transform().SetPosition({p.x, p.y, p.z - 7.0f});
        }
    }
};

class Mover : public platform::Component {
public:
    void FixedUpdate() override {
        transform().Translate({0.0f, 0.0f, 0.5f * platform::Time::deltaTime()});
    }
};

// Both benchmarks call this, and the library may enter a benchmark function several times while it
// settles on an iteration count, so registering the same name again has to work. The names must
// match the "type" strings in FiftyObjectTemplate.
void RegisterBenchTypes() {
    auto& r = platform::TypeRegistry::Instance();
    r.Register<Spinner>("Spinner");
    r.Register<Follower>("Follower");
    r.Register<Mover>("Mover");
}

// One frame of 1,000 objects (100 parents of 9 children each, plus loose ones) with three
// components each.
void BM_Frame1000Objects(benchmark::State& state) {
    RegisterBenchTypes();
    platform::World world;
    platform::GameObject* anchor = world.CreateObject("anchor");
    // Starts at 1 because the anchor counts. A full round adds a parent and 9 children, so 99
    // rounds reach 991; the last adds one parent and only 8 children to stop at exactly 1000.
    int made = 1;
    while (made < 1000) {
        platform::GameObject* parent = world.CreateObject("p" + std::to_string(made++));
        for (int i = 0; i < 9 && made < 1000; ++i, ++made) {
            platform::GameObject* o = world.CreateObject("c", &parent->transform());
            o->AddComponent<Spinner>();
            o->AddComponent<Follower>()->target = anchor;
            o->AddComponent<Mover>();
        }
        parent->AddComponent<Spinner>();
        parent->AddComponent<Mover>();
        parent->AddComponent<Follower>()->target = anchor;
    }
    for (int i = 0; i < 3; ++i) {
        world.Frame(1.0f / 60.0f); // Starts, warm-up
    }
    {
        // Opened after the warm-up frames, so what they allocate stays out of the count, and
        // closed before the counter below is stored.
        bench::AllocationScope allocations(state);
        for (auto _ : state) {
            world.Frame(1.0f / 60.0f);
        }
    }
    state.counters["objects"] = static_cast<double>(world.Objects().size());
}
BENCHMARK(BM_Frame1000Objects)->Unit(benchmark::kMicrosecond);

// A template of 50 objects (a root, 7 groups of 7) whose components refer to each other.
std::string FiftyObjectTemplate() {
    std::string groups;
    for (int g = 0; g < 7; ++g) {
        std::string kids;
        for (int k = 0; k < 6; ++k) {
            // The comma goes before every element but the first, since JSON allows none at the
            // end. Child names repeat from group to group, while the targets are full paths such
            // as Root/g3.
            kids +=
                std::string(k == 0 ? "" : ",") + R"({"name": "k)" + std::to_string(k) +
                R"(", "components": [{"type": "Spinner"}, {"type": "Follower", "fields": {"target": "Root/g)" +
                std::to_string(g) + R"("}}]})";
        }
        groups +=
            std::string(g == 0 ? "" : ",") + R"({"name": "g)" + std::to_string(g) +
            R"(", "components": [{"type": "Follower", "fields": {"target": "Root"}}], "children": [)" +
            kids + "]}";
    }
    return R"({"name": "Root", "components": [{"type": "Mover"}], "children": [)" + groups + "]}";
}

// Times World::Instantiate alone. The template holds 1 root + 7 groups + 7 x 6 children = 50
// objects, which the "objects" counter confirms.
void BM_CopyTemplate50Objects(benchmark::State& state) {
    RegisterBenchTypes();
    platform::SceneLoader loader("unused");
    std::string error;
    if (!loader.AddTemplate("Fifty", FiftyObjectTemplate(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const platform::Template& tmpl = *loader.FindTemplate("Fifty");
    platform::World world;
    // Only the copy is counted; removing it again is outside the timed part.
    uint64_t copyAllocations = 0;
    for (auto _ : state) {
        // The difference is taken right after the copy, before the pause and the removal, so their
        // allocations don't enter the sum.
        const uint64_t before = bench::AllocationCount();
        platform::GameObject* copy = world.Instantiate(tmpl);
        copyAllocations += bench::AllocationCount() - before;
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        // Each copy is removed before the next is made; otherwise the world would grow with the
        // iteration count and later copies would be made in a fuller world.
        world.DestroyImmediate(copy);
        world.Frame(0.0f); // releases the copy
        state.ResumeTiming();
    }
    state.counters["allocs/iter"] =
        static_cast<double>(copyAllocations) / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(tmpl.objects.size());
}
BENCHMARK(BM_CopyTemplate50Objects)->Unit(benchmark::kMicrosecond);

} // namespace
