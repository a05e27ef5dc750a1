#pragma once
// A scene world with the Bullet physics world installed, object makers, and a component that
// writes every contact callback it gets into the fixture's journal.

#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/bullet/BulletPhysicsWorld.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics_test {

using platform::BoxCollider;
using platform::Collider;
using platform::Collision;
using platform::GameObject;
using platform::Rigidbody;
using platform::SphereCollider;

enum class Body { None, Dynamic, Kinematic };

// Journal lines: "Ball hit Wall" (OnCollisionEnter), "Ball entered Gate" (OnTriggerEnter).
class ContactLog : public platform::Component {
public:
    std::vector<std::string>* journal = nullptr;
    Collision last;
    int collisions = 0;
    // When set, the first collision destroys the other object at once / switches this
    // object's collider off, as game handlers do.
    bool destroyOther = false;
    bool switchOwnColliderOff = false;

    void OnCollisionEnter(const Collision& c) override {
        ++collisions;
        last = c;
        Write(gameObject().Name() + " hit " + c.gameObject->Name());
        if (destroyOther) {
            gameObject().GetWorld()->DestroyImmediate(c.gameObject);
        }
        if (switchOwnColliderOff) {
            gameObject().GetComponent<Collider>()->SetEnabled(false);
        }
    }
    void OnTriggerEnter(Collider& other) override {
        Write(gameObject().Name() + " entered " + other.gameObject().Name());
    }

private:
    void Write(const std::string& line) {
        if (journal != nullptr) {
            journal->push_back(line);
        }
    }
};

class PhysicsFixture {
public:
    PhysicsFixture() {
        platform::RegisterPhysicsTypes(platform::TypeRegistry::Instance());
        world.AddSystem(&physics);
        platform::PhysicsWorld::SetCurrent(&physics);
    }
    ~PhysicsFixture() {
        platform::PhysicsWorld::SetCurrent(nullptr);
        world.RemoveSystem(&physics);
    }
    PhysicsFixture(const PhysicsFixture&) = delete;
    PhysicsFixture& operator=(const PhysicsFixture&) = delete;

    // Frames of exactly one fixed step each.
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            world.Frame(platform::Clock::kFixedStep);
        }
    }

    GameObject* Object(const std::string& name, const glm::vec3& position,
                       platform::Transform* parent = nullptr) {
        GameObject* o = world.CreateObject(name, parent);
        o->transform().SetPosition(position);
        o->AddComponent<ContactLog>()->journal = &journal;
        return o;
    }

    // Gravity is off on bodies made here; tests that want it switch it on.
    Rigidbody* AddBody(GameObject* o, Body body) {
        if (body == Body::None) {
            return nullptr;
        }
        Rigidbody* rb = o->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->isKinematic = body == Body::Kinematic;
        return rb;
    }

    GameObject* Sphere(const std::string& name, const glm::vec3& position, float radius, Body body,
                       bool trigger = false, platform::Transform* parent = nullptr) {
        GameObject* o = Object(name, position, parent);
        auto* c = o->AddComponent<SphereCollider>();
        c->radius = radius;
        c->isTrigger = trigger;
        AddBody(o, body);
        return o;
    }

    GameObject* Box(const std::string& name, const glm::vec3& position, const glm::vec3& size,
                    Body body, bool trigger = false, platform::Transform* parent = nullptr) {
        GameObject* o = Object(name, position, parent);
        auto* c = o->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        AddBody(o, body);
        return o;
    }

    static Rigidbody* BodyOf(GameObject* o) { return o->GetComponent<Rigidbody>(); }
    static ContactLog* LogOf(GameObject* o) { return o->GetComponent<ContactLog>(); }

    platform::BulletPhysicsWorld physics;
    platform::World world;
    std::vector<std::string> journal;
};

} // namespace physics_test
