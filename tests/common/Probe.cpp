/*
 * Keeps the lifecycle steps of test components as "who:step" texts in one journal shared by the
 * whole process, and answers questions about their order and number. Probes write to it through
 * Note, and tests read it back with the lookups here. The journal and sharedCount outlive a single
 * test, so entries left by an earlier one still count until Clear is called.
 */
#include "common/Probe.h"

#include <algorithm>

namespace testing_support {

int32_t Probe::sharedCount = 0;

Journal& TheJournal() {
    static Journal journal;
    return journal;
}

std::vector<std::string> Journal::Of(const std::string& who) const {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        // The colon is part of the match, so "ab:Start" is not taken for a step of "a".
        if (e.rfind(who + ":", 0) == 0) {
            out.push_back(e.substr(who.size() + 1));
        }
    }
    return out;
}

int Journal::Count(const std::string& entry) const {
    return static_cast<int>(std::count(entries.begin(), entries.end(), entry));
}

int Journal::IndexOf(const std::string& entry) const {
    auto it = std::find(entries.begin(), entries.end(), entry);
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

void Probe::Describe(platform::TypeBuilder<Probe>& t) {
    t.Field("label", &Probe::label);
    t.Field("number", &Probe::number);
    t.Field("amount", &Probe::amount);
    t.Field("other", &Probe::other);
    t.Field("otherProbe", &Probe::otherProbe);
    t.Field("spawn", &Probe::spawn);
    t.Field("list", &Probe::list);
    t.Field("spawnOnUpdate", &Probe::spawnOnUpdate);
    t.Field("mood", &Probe::mood);
    t.Field("offset", &Probe::offset);
    t.Field("flag", &Probe::flag);
    t.Static("sharedCount", &Probe::sharedCount);
    t.Op("Ping", &Probe::Ping);
    t.Op("Add", &Probe::Add);
}

void Probe::Update() {
    Note("Update");
    if (!spawnOnUpdate.empty()) {
        // The new probe has no label, so its steps are journaled under the object's name. Its own
        // spawnOnUpdate is empty, so it creates nothing in turn, and clearing the text here makes
        // this a one-time step.
        platform::GameObject* made = gameObject().GetWorld()->CreateObject(spawnOnUpdate);
        made->AddComponent<Probe>();
        spawnOnUpdate.clear();
    }
}

void RegisterTestTypes() {
    platform::TypeRegistry& registry = platform::TypeRegistry::Instance();
    // These numbers repeat the enum's own, gap before 5 included, and have to change together with
    // it.
    registry.Enum<Mood>("Mood", {{"Calm", 0}, {"Angry", 1}, {"Sleepy", 5}});
    registry.Register<Probe>("Probe");
}

} // namespace testing_support
