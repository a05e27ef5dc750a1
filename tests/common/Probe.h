#pragma once
// A component that writes every step it gets into a shared journal, for lifecycle tests.

#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/scene/World.h"

#include <string>
#include <vector>

namespace testing_support {

enum class Mood { Calm = 0, Angry = 1, Sleepy = 5 };

struct Journal {
    std::vector<std::string> entries;
    void Add(const std::string& who, const char* step) { entries.push_back(who + ":" + step); }
    // Entries that start with "who:".
    std::vector<std::string> Of(const std::string& who) const;
    int Count(const std::string& entry) const;
    // Position of the first entry equal to `entry`, or -1.
    int IndexOf(const std::string& entry) const;
    void Clear() { entries.clear(); }
};

Journal& TheJournal();

class Probe : public platform::Component {
public:
    std::string label;
    int32_t number = 0;
    float amount = 0.0f;
    platform::Ref<platform::GameObject> other;
    platform::Ref<Probe> otherProbe;
    platform::TemplateRef spawn;
    std::vector<platform::Ref<platform::GameObject>> list;
    // When set, Update creates an object with a probe named after this text.
    std::string spawnOnUpdate;
    Mood mood = Mood::Calm;
    glm::vec3 offset{0.0f};
    bool flag = false;

    static int32_t sharedCount;

    static void Describe(platform::TypeBuilder<Probe>& t);

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override;
    void LateUpdate() override { Note("LateUpdate"); }
    void OnGUI() override { Note("OnGUI"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Ping() { Note("Ping"); }
    void Add(int v) { number += v; }

private:
    void Note(const char* step) {
        TheJournal().Add(label.empty() ? gameObject().Name() : label, step);
    }
};

// Registers Probe (as "Probe") once.
void RegisterTestTypes();

} // namespace testing_support
