// The cost of one physics step in a flying run: one dynamic sphere (the ship) and 150 boxes,
// three tunnel pieces' worth, all moved by their transforms every step; and of one ray cast
// (the joystick's) into the same scene. Heap allocations per step are reported as
// "allocs/iter".

#include "AllocCounter.h"

#include "platform/physics/Physics.h"
#include "platform/physics/bullet/BulletPhysicsWorld.h"
#include "platform/scene/World.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kDt = platform::Clock::kFixedStep;
constexpr int kPieces = 3;
constexpr float kPieceLength = 65.0f;
constexpr int kSegments = 16;
// The ship's top speed: 2.4 units per step.
constexpr float kShipSpeed = 2.4f / kDt;

// Counts what the ship flies through, as the power-up pickup would.
class PickupCounter : public platform::Component {
public:
    int triggers = 0;
    int collisions = 0;
    void OnTriggerEnter(platform::Collider&) override { ++triggers; }
    void OnCollisionEnter(const platform::Collision&) override { ++collisions; }
};

enum class PartKind { MovedColliders, KinematicBodies, RestingColliders };

// Each piece: 16 wall segments of three boxes (left, right, top) that never touch each
// other, one bar that slides across the upper half, and one trigger gate on the axis.
class FlyingScene {
public:
    explicit FlyingScene(PartKind kind) : moving(kind != PartKind::RestingColliders) {
        world.AddSystem(&physics);
        platform::PhysicsWorld::SetCurrent(&physics);
        for (int p = 0; p < kPieces; ++p) {
            BuildPiece(p, kind);
        }
        ship = world.CreateObject("Player");
        ship->AddComponent<platform::SphereCollider>()->radius = 0.5f;
        rb = ship->AddComponent<platform::Rigidbody>();
        rb->useGravity = false;
        counter = ship->AddComponent<PickupCounter>();
    }
    ~FlyingScene() {
        platform::PhysicsWorld::SetCurrent(nullptr);
        world.RemoveSystem(&physics);
    }

    // What the game does around one physics step: pieces and parts move, the ship's
    // forward velocity is set; at the end of the three pieces it starts over.
    void Step() {
        ++step;
        const float t = static_cast<float>(step) * kDt;
        for (size_t i = 0; i < pieces.size() && moving; ++i) {
            pieces[i]->transform().SetLocalPosition(
                {0.02f * std::sin(t + static_cast<float>(i)), 0.0f, kPieceLength * i});
        }
        for (size_t i = 0; i < bars.size() && moving; ++i) {
            bars[i]->transform().SetLocalPosition({4.0f * std::sin(2.0f * t), 4.5f, 30.0f});
        }
        if (ship->transform().Position().z > kPieceLength * kPieces) {
            ship->transform().SetPosition({0.0f, 0.0f, 0.0f});
        }
        rb->SetVelocity({0.0f, 0.0f, kShipSpeed});
        physics.FixedStep(kDt);
    }

    platform::BulletPhysicsWorld physics;
    platform::World world;
    std::vector<platform::GameObject*> pieces;
    std::vector<platform::GameObject*> bars;
    platform::GameObject* ship = nullptr;
    platform::Rigidbody* rb = nullptr;
    PickupCounter* counter = nullptr;
    bool moving;
    int step = 0;

private:
    platform::GameObject* Part(platform::GameObject* piece, PartKind kind, const glm::vec3& at,
                               const glm::vec3& size, bool trigger = false) {
        platform::GameObject* part = world.CreateObject("Part", &piece->transform());
        part->transform().SetLocalPosition(at);
        auto* box = part->AddComponent<platform::BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        if (kind == PartKind::KinematicBodies) {
            auto* body = part->AddComponent<platform::Rigidbody>();
            body->isKinematic = true;
            body->useGravity = false;
        }
        return part;
    }

    void BuildPiece(int index, PartKind kind) {
        platform::GameObject* piece = world.CreateObject("Piece" + std::to_string(index));
        piece->transform().SetPosition({0.0f, 0.0f, kPieceLength * index});
        pieces.push_back(piece);
        const float segment = kPieceLength / kSegments;
        for (int s = 0; s < kSegments; ++s) {
            const float z = (s + 0.5f) * segment;
            const float length = segment - 0.2f;
            Part(piece, kind, {-7.5f, 0.0f, z}, {1.0f, 14.0f, length});
            Part(piece, kind, {7.5f, 0.0f, z}, {1.0f, 14.0f, length});
            Part(piece, kind, {0.0f, 7.5f, z}, {12.0f, 1.0f, length});
        }
        bars.push_back(Part(piece, kind, {0.0f, 4.5f, 30.0f}, {4.0f, 1.0f, 0.3f}));
        Part(piece, kind, {0.0f, 0.0f, 50.0f}, {6.0f, 6.0f, 1.0f}, true);
    }
};

void RunSteps(benchmark::State& state, PartKind kind) {
    FlyingScene scene(kind);
    // Warm-up: two laps, so that every pair and Bullet's pools have been met once.
    for (int i = 0; i < 200; ++i) {
        scene.Step();
    }
    const int triggersBefore = scene.counter->triggers;
    {
        bench::AllocationScope allocations(state);
        for (auto _ : state) {
            scene.Step();
        }
    }
    state.counters["gates/lap"] =
        benchmark::Counter(static_cast<double>(scene.counter->triggers - triggersBefore) * 81.0 /
                           static_cast<double>(state.iterations()));
    state.counters["crashes"] = scene.counter->collisions;
}

// Obstacle parts as colliders without bodies, moved by their pieces.
void BM_PhysicsStep150MovedColliders(benchmark::State& state) {
    RunSteps(state, PartKind::MovedColliders);
}
BENCHMARK(BM_PhysicsStep150MovedColliders);

// The same parts as kinematic bodies, each moved by its transform.
void BM_PhysicsStep150KinematicBodies(benchmark::State& state) {
    RunSteps(state, PartKind::KinematicBodies);
}
BENCHMARK(BM_PhysicsStep150KinematicBodies);

// For comparison: the same colliders left where they were placed, as tunnel walls are.
void BM_PhysicsStep150RestingColliders(benchmark::State& state) {
    RunSteps(state, PartKind::RestingColliders);
}
BENCHMARK(BM_PhysicsStep150RestingColliders);

// The joystick's ray, once per fixed step, into the same scene between steps.
void BM_RaycastBetweenSteps(benchmark::State& state) {
    FlyingScene scene(PartKind::MovedColliders);
    for (int i = 0; i < 200; ++i) {
        scene.Step();
    }
    platform::RaycastHit hit;
    int hits = 0;
    {
        bench::AllocationScope allocations(state);
        for (auto _ : state) {
            hits +=
                platform::Physics::Raycast({0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, 100000.0f, hit)
                    ? 1
                    : 0;
        }
    }
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastBetweenSteps);

} // namespace
