/*
 * Runs a scene from creation to release: objects and components are made, woken, started, stepped
 * each frame and finally destroyed. New components pass through Activate, directly or when a batch
 * ends, and then wait for RunStarts before the frame loop steps them. Destruction has two stages:
 * the callbacks run and things are marked destroyed, and ReleaseDestroyed later drops the pointers
 * and frees the memory. In between, lists may still hold marked entries, so the loops test
 * IsDestroyed. Callbacks can create, destroy or queue things at nearly every step, so loops over
 * growing lists use an index, and often a count taken at the start.
 */
#include "platform/scene/World.h"

#include "platform/log/Log.h"
#include "platform/scene/TypeRegistry.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <span>
#include <utility>

namespace platform {
namespace {

// Worlds form a stack through previous_: a new one becomes current, and its destructor hands the
// place back if it still holds it. Worlds should therefore be destroyed in the reverse order of
// their making.
World* gCurrent = nullptr;

// Room for the usual number of pending destructions and delayed calls, and for the objects
// of one destroyed tree (a tunnel piece laid with mines holds more than sixty), so that the
// first of each in a run allocates nothing either.
constexpr size_t kQueueReserve = 64;
constexpr size_t kTreeReserve = 256;

// Lists a parent before its children, depth first: a root A with children B and C, where B holds
// D, gives A, B, D, C.
void CollectTree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (size_t i = 0; i < root.transform().Children().size(); ++i) {
        CollectTree(root.transform().Children()[i]->gameObject(), out);
    }
}

// Originals to their copies, sorted by the original's address: a lookup is a binary search
// and the table lives in a vector the world keeps, so a copy of a tree allocates nothing for it.
class MapRemap final : public RefRemap {
public:
    using Pair = std::pair<const Object*, Object*>;
    explicit MapRemap(std::span<const Pair> sorted) : sorted_(sorted) {}
    // std::less gives a total order even for pointers to unrelated objects, which the plain
    // operator does not promise.
    static bool Before(const Pair& a, const Pair& b) {
        return std::less<const Object*>()(a.first, b.first);
    }
    // An object that was not copied maps to itself, so a reference leading out of the copied tree
    // still points at the same outside object.
    Object* Map(Object* original) const override {
        const Pair key{original, nullptr};
        auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key, Before);
        return it != sorted_.end() && it->first == original ? it->second : original;
    }

private:
    std::span<const Pair> sorted_;
};

} // namespace

World::World() : previous_(gCurrent) {
    gCurrent = this;
    delayedCalls_.reserve(kQueueReserve);
    destroyQueue_.reserve(kQueueReserve);
    destroyTree_.reserve(kTreeReserve);
}

// The roots are gathered first because destroying a tree runs callbacks that may change objects_.
// This world is still current meanwhile, so an OnDestroy can use the free functions below.
World::~World() {
    std::vector<GameObject*> roots;
    for (auto& o : objects_) {
        if (!o->IsDestroyed() && o->transform().Parent() == nullptr) {
            roots.push_back(o.get());
        }
    }
    for (GameObject* root : roots) {
        DestroyObjectTree(*root);
    }
    components_.clear();
    objects_.clear();
    if (gCurrent == this) {
        gCurrent = previous_;
    }
}

World* World::Current() {
    return gCurrent;
}

void World::AddSystem(EngineSystem* system) {
    systems_.push_back(system);
}

void World::RemoveSystem(EngineSystem* system) {
    std::erase(systems_, system);
}

// The conditions are tested as the loop reaches a component, so one that was disabled or destroyed
// by an earlier component in the same pass is skipped. The list must not shrink during the loop,
// since the count is fixed; ReleaseDestroyed therefore has to stay outside it.
template <class F> void World::ForEachLive(F&& step) {
    // Components added during the loop are not stepped: they have not started yet.
    const size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (!c->IsDestroyed() && c->started_ && c->enabled_ && c->owner_->activeInHierarchy_) {
            step(*c);
        }
    }
}

void World::Frame(float realSeconds) {
    const int steps = clock_.BeginFrame(realSeconds);
    for (EngineSystem* s : systems_) {
        s->BeginFrame();
    }
    // Starts come before the fixed steps, so a component started here gets its first FixedUpdate
    // and Update in this same frame. One created later in the frame has to wait for the next.
    RunStarts();
    for (EngineSystem* s : systems_) {
        s->BeginFixedSteps();
    }
    // The number of steps comes from the clock and may be zero, in which case the calls around the
    // loop still run.
    for (int i = 0; i < steps; ++i) {
        clock_.BeginFixedStep();
        ForEachLive([](Component& c) { c.FixedUpdate(); });
        for (EngineSystem* s : systems_) {
            s->FixedStep(Clock::kFixedStep);
        }
        clock_.EndFixedStep();
    }
    for (EngineSystem* s : systems_) {
        s->EndFixedSteps(clock_.FixedStepFraction());
    }
    ForEachLive([](Component& c) { c.Update(); });
    routines_.RunDue(clock_.GameTime());
    RunDelayedCalls();
    ForEachLive([](Component& c) { c.LateUpdate(); });
    for (EngineSystem* s : systems_) {
        s->Render();
    }
    ForEachLive([](Component& c) { c.OnGUI(); });
    for (EngineSystem* s : systems_) {
        s->EndFrame();
    }
    // End-of-frame routines run before the destroy queue, so they can still work with objects that
    // were queued for destruction this frame.
    routines_.RunEndOfFrame(clock_.GameTime());
    ProcessDestroyQueue();
    ReleaseDestroyed();
    // Taken before ReplaceScene clears the pending flag. It is also true when the load then fails,
    // because the old scene has been destroyed by that point.
    replacedAtFrameEnd_ = sceneLoadPending_;
    if (sceneLoadPending_) {
        ReplaceScene();
    }
}

// Calls Start once for each component that is awake, active and out of its batch. Entries that do
// not qualify stay in the list and are tried again next frame, so a component disabled at creation
// starts after it is enabled. Components queued by a Start lie beyond the count and wait a frame.
void World::RunStarts() {
    const size_t count = pendingStarts_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = pendingStarts_[i];
        if (c->IsDestroyed() || c->started_ || c->inBatch_ || !c->awoken_ ||
            !c->IsActiveAndEnabled()) {
            continue;
        }
        // Set before the call, so the component counts as started while its own Start runs.
        c->started_ = true;
        c->Start();
    }
    std::erase_if(pendingStarts_, [](Component* c) { return c->started_ || c->IsDestroyed(); });
}

// The component joins the step and start lists at once, even inside a batch; what the batch holds
// back is Awake and OnEnable. On an inactive object it is left unwoken for now.
void World::RegisterComponent(Component& component) {
    components_.push_back(&component);
    pendingStarts_.push_back(&component);
    component.startQueued_ = true;
    if (batchDepth_ > 0) {
        component.inBatch_ = true;
        batch_.push_back(&component);
        return;
    }
    if (component.owner_->ActiveInHierarchy()) {
        Activate(component);
    }
}

// Awake runs once in a component's life, and also when the component itself is disabled; OnEnable
// needs it enabled as well. Components of a tree being destroyed are refused through dying_, so
// nothing is switched on again halfway through.
void World::Activate(Component& c) {
    if (c.inBatch_ || c.IsDestroyed() || c.owner_->dying_) {
        return;
    }
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // Tested again because Awake may have disabled or destroyed the component or deactivated its
    // object. enabledCalled_ pairs the callbacks: there is no second OnEnable without an OnDisable
    // between.
    if (c.enabled_ && !c.enabledCalled_ && !c.IsDestroyed() && c.owner_->ActiveInHierarchy()) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
}

// OnDisable runs only if OnEnable did, and the flag is cleared first so that a nested call does
// not repeat it. Routines are stopped, but delayed calls stay queued and will still run on a
// disabled component.
void World::Deactivate(Component& c) {
    if (c.inBatch_) {
        return;
    }
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
    routines_.StopAllOwnedBy(&c);
}

void World::BeginBatch() {
    ++batchDepth_;
}

// Only the call that closes the last open batch wakes anything. With two open, the first EndBatch
// takes the depth from 2 to 1 and returns, and the second takes it to 0 and goes on. A call with
// no batch open is ignored.
void World::EndBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) {
        return;
    }
    // The batch is taken out before its components wake, as their Awake may make a batch of
    // its own; the outermost one copies it into a vector kept between batches, so that
    // neither is built anew for every piece laid.
    std::vector<Component*> own;
    const bool outermost = !wakingBatch_;
    std::vector<Component*>& batch = outermost ? wakingBatchStore_ : own;
    if (outermost) {
        batch.assign(batch_.begin(), batch_.end());
        batch_.clear();
    } else {
        batch.swap(batch_);
    }
    wakingBatch_ = true;
    // The marks are cleared for the whole batch before the first Awake, because Activate ignores a
    // component still marked. An Awake that switches on another object of the batch would
    // otherwise have no effect on its components.
    for (Component* c : batch) {
        c->inBatch_ = false;
    }
    for (Component* c : batch) {
        if (!c->IsDestroyed() && c->owner_->ActiveInHierarchy()) {
            Activate(*c);
        }
    }
    batch.clear();
    // A batch closed inside another's waking leaves the flag set, since the outer loop is still
    // walking the shared vector.
    wakingBatch_ = !outermost;
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<GameObject>(this, std::move(name));
    GameObject* raw = object.get();
    objects_.push_back(std::move(object));
    if (parent != nullptr) {
        raw->transform().SetParent(parent, false);
    }
    return raw;
}

// Copies the structure only: objects, placement, components and their enabled flags. Field values
// wait for Instantiate, because a field may refer to an object further down the tree that has no
// copy yet. The caller must hold a batch open so that no component wakes with unset fields.
GameObject* World::Copy(const GameObject& original, Transform* parent,
                        std::vector<std::pair<const Object*, Object*>>& map) {
    GameObject* copy = CreateObject(original.Name(), nullptr);
    copy->tag_ = original.tag_;
    copy->layer_ = original.layer_;
    copy->activeSelf_ = original.activeSelf_;
    copy->transform().SetLocalPosition(original.transform().LocalPosition());
    copy->transform().SetLocalRotation(original.transform().LocalRotation());
    copy->transform().SetLocalScale(original.transform().LocalScale());
    copy->RefreshActiveInHierarchy(true);
    if (parent != nullptr) {
        copy->transform().SetParent(parent, false);
    }
    map.emplace_back(&original, copy);
    // Room for every component and child at once rather than growing one at a time.
    copy->components_.reserve(original.components_.size());
    copy->transform().children_.reserve(original.transform().children_.size());
    for (const auto& c : original.Components()) {
        // A component left out here gets no entry in the map, so a copied reference to it keeps
        // pointing at the original.
        if (c->IsDestroyed() || !c->Type().factory) {
            continue;
        }
        Component* made = copy->Attach(c->Type().factory(), c->Type());
        made->enabled_ = c->enabled_;
        map.emplace_back(c.get(), made);
    }
    for (Transform* child : original.transform().Children()) {
        if (!child->gameObject().IsDestroyed()) {
            Copy(child->gameObject(), &copy->transform(), map);
        }
    }
    return copy;
}

// Works in two passes inside one batch: Copy builds the tree and records the pairs, then the
// described fields are copied with references redirected through the sorted table. The components
// wake when the batch ends, which is later than this return if the caller has its own batch open.
GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
    BeginBatch();
    // The world's own tables, kept from copy to copy; a copy started inside another (nothing
    // does that today: Awake runs only once the batch ends) uses tables of its own.
    CopyTables own;
    CopyTables& tables = copyDepth_ == 0 ? copyTables_ : own;
    ++copyDepth_;
    std::vector<std::pair<const Object*, Object*>>& pairs = tables.pairs;
    pairs.clear();
    GameObject* root = Copy(original, parent, pairs);
    // Sorted in a separate vector so that the loop below still goes through the pairs in the order
    // they were made.
    tables.sorted.assign(pairs.begin(), pairs.end());
    std::sort(tables.sorted.begin(), tables.sorted.end(), MapRemap::Before);
    MapRemap remap(tables.sorted);
    std::vector<const FieldDesc*>& fields = tables.fields;
    for (const auto& [from, to] : pairs) {
        const auto* src = dynamic_cast<const Component*>(from);
        if (src == nullptr) {
            continue;
        }
        // The cast holds because Copy pairs a component with one made by the same type's factory;
        // the field addresses fit both for the same reason.
        auto* dst = static_cast<Component*>(to);
        fields.clear();
        src->Type().AllFields(fields);
        for (const FieldDesc* f : fields) {
            f->ops->copy(f->address(*dst), f->address(const_cast<Component&>(*src)), &remap);
        }
    }
    // Lowered before EndBatch, so an Awake that instantiates something can use the shared tables
    // again; this copy is finished with them.
    --copyDepth_;
    EndBatch();
    return root;
}

GameObject* World::Instantiate(const Template& tmpl, Transform* parent) {
    if (tmpl.root == nullptr) {
        return nullptr;
    }
    return Instantiate(*tmpl.root, parent);
}

GameObject* World::Instantiate(const Template& tmpl, const glm::vec3& position,
                               const glm::quat& rotation, Transform* parent) {
    if (tmpl.root == nullptr) {
        return nullptr;
    }
    // Placed before Awake runs, as a copy placed by the caller would expect.
    BeginBatch();
    GameObject* root = Instantiate(*tmpl.root, parent);
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    EndBatch();
    return root;
}

// Only queues the target, which keeps running until its time comes. At game time 10 a delay of 2
// gives a due time of 12, and the first frame to end at 12 or later destroys it. A negative delay
// counts as 0.
void World::Destroy(Object* target, float delay) {
    if (target == nullptr || target->IsDestroyed()) {
        return;
    }
    destroyQueue_.push_back({Ref<Object>(target), clock_.GameTime() + std::max(0.0f, delay)});
}

void World::DestroyImmediate(Object* target) {
    if (target != nullptr && !target->IsDestroyed()) {
        DestroyNow(*target);
    }
}

void World::ProcessDestroyQueue() {
    const double now = clock_.GameTime();
    // Steps run by a destruction may queue more; those due now go in the same pass.
    for (size_t i = 0; i < destroyQueue_.size(); ++i) {
        if (destroyQueue_[i].due > now) {
            continue;
        }
        Object* target = destroyQueue_[i].target.Get();
        // Cleared before the destruction, whose callbacks may grow the queue and move its entries;
        // nothing here refers to the entry after that. The empty target also marks it for removal
        // below.
        destroyQueue_[i].target.Reset();
        if (target != nullptr) {
            DestroyNow(*target);
        }
    }
    std::erase_if(destroyQueue_, [](const PendingDestroy& p) { return p.target == nullptr; });
}

// An object that is neither a game object nor a component is left as it is.
void World::DestroyNow(Object& target) {
    if (auto* object = dynamic_cast<GameObject*>(&target)) {
        DestroyObjectTree(*object);
    } else if (auto* component = dynamic_cast<Component*>(&target)) {
        DestroyComponentNow(*component);
    }
}

// Goes over the tree in separate passes: the components are disabled first, then told OnDestroy,
// and the game objects are marked last. An OnDestroy thus finds the tree's other components
// already switched off and its objects not yet marked by this call.
void World::DestroyObjectTree(GameObject& root) {
    if (root.IsDestroyed()) {
        return;
    }
    // A step run below may destroy another tree at once; that one takes a vector of its own.
    std::vector<GameObject*> nested;
    std::vector<GameObject*>& tree = destroyDepth_ == 0 ? destroyTree_ : nested;
    ++destroyDepth_;
    tree.clear();
    CollectTree(root, tree);
    // Marked before any step runs: a component switched off here may switch on another object
    // of the same tree (a panel that shows the panels it covered when it goes), and those
    // would be destroyed while enabled, left in the lists of what is drawn or listened to.
    for (GameObject* o : tree) {
        o->dying_ = true;
    }
    for (GameObject* o : tree) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (!c.IsDestroyed()) {
                Deactivate(c);
            }
        }
    }
    for (GameObject* o : tree) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            // A component that never woke gets no OnDestroy, just as it got no Awake.
            if (!c.IsDestroyed() && c.awoken_) {
                c.OnDestroy();
            }
            // Deactivate has stopped the routines once, but OnDisable or OnDestroy may have
            // started new ones since.
            routines_.StopAllOwnedBy(&c);
            c.MarkDestroyed();
        }
    }
    for (GameObject* o : tree) {
        o->activeInHierarchy_ = false;
        o->MarkDestroyed();
    }
    tree.clear();
    --destroyDepth_;
    // Takes the root out of its parent's children, as the parent may live on after this memory is
    // freed. The children need no such step, since they go together with the root.
    root.transform().DetachFromParent();
    hasDestroyed_ = true;
}

// Ends one component and leaves its object alive. The component's memory stays until
// ReleaseDestroyed removes it from the owner.
void World::DestroyComponentNow(Component& c) {
    if (c.IsDestroyed()) {
        return;
    }
    Deactivate(c);
    if (c.awoken_) {
        c.OnDestroy();
    }
    routines_.StopAllOwnedBy(&c);
    c.MarkDestroyed();
    hasDestroyed_ = true;
}

// The order matters: the plain pointer lists are cleaned first, because their test reads the
// object behind the pointer, and the owners are freed afterwards. The flag lets a frame without
// destruction skip the scans.
void World::ReleaseDestroyed() {
    if (!hasDestroyed_) {
        return;
    }
    hasDestroyed_ = false;
    auto dead = [](const Object* o) { return o->IsDestroyed(); };
    std::erase_if(components_, dead);
    std::erase_if(pendingStarts_, dead);
    std::erase_if(delayedCalls_, [](const DelayedCall& d) { return d.target == nullptr; });
    for (auto& o : objects_) {
        if (!o->IsDestroyed()) {
            // Frees dead components on objects that live on; those of a dead object go with it on
            // the last line.
            std::erase_if(o->components_, [](const auto& c) { return c->IsDestroyed(); });
        }
    }
    std::erase_if(objects_, [](const auto& o) { return o->IsDestroyed(); });
}

GameObject* World::Find(std::string_view name) const {
    for (const auto& o : objects_) {
        if (o->activeInHierarchy_ && !o->IsDestroyed() && o->name_ == name) {
            return o.get();
        }
    }
    return nullptr;
}

// Two passes, so an active object made later is preferred to an inactive one made earlier.
GameObject* World::FindAny(std::string_view name) const {
    if (GameObject* active = Find(name)) {
        return active;
    }
    for (const auto& o : objects_) {
        if (!o->IsDestroyed() && o->name_ == name) {
            return o.get();
        }
    }
    return nullptr;
}

int World::CountActive(std::string_view name) const {
    int n = 0;
    for (const auto& o : objects_) {
        if (o->activeInHierarchy_ && !o->IsDestroyed() && o->name_ == name) {
            ++n;
        }
    }
    return n;
}

// The value is passed to operations without an argument too; the wrapper made by TypeBuilder::Op
// drops it. Nothing here tests whether the component is enabled or destroyed, so callers do that
// where it matters.
bool World::CallOperation(Component& component, std::string_view name, int value) {
    const OpDesc* op = component.Type().FindOp(name);
    if (op == nullptr) {
        return false;
    }
    op->call(component, value);
    return true;
}

bool World::SendMessage(GameObject& target, std::string_view name, int value) {
    if (!target.ActiveInHierarchy()) {
        return false;
    }
    bool any = false;
    // An operation may destroy the target, and the loop stops once the guard is empty. The size is
    // read again each time, so components added by an operation receive the message too.
    const Ref<GameObject> guard(&target);
    for (size_t i = 0; i < target.components_.size() && guard; ++i) {
        Component& c = *target.components_[i];
        if (!c.IsDestroyed() && CallOperation(c, name, value)) {
            any = true;
        }
    }
    return any;
}

// The name is resolved now, so an unknown operation is logged here and nothing is queued. Repeated
// calls queue separate entries, and a negative wait counts as 0.
void World::Invoke(Component& component, std::string_view operation, float seconds) {
    const OpDesc* op = component.Type().FindOp(operation);
    if (op == nullptr) {
        Log::Warning("Invoke: " + component.Type().name + " has no operation \"" +
                     std::string(operation) + "\"");
        return;
    }
    delayedCalls_.push_back(
        {Ref<Component>(&component), op, clock_.GameTime() + std::max(0.0f, seconds)});
}

// An empty name cancels every call queued for the component. Entries are emptied rather than
// erased, because an operation run by RunDelayedCalls may call this while that loop is indexing
// the list. The infinite due time makes the loop pass over them until a later cleanup.
void World::CancelInvoke(const Component& component, std::string_view operation) {
    for (DelayedCall& d : delayedCalls_) {
        if (d.target == &component && (operation.empty() || d.operation->name == operation)) {
            d.due = std::numeric_limits<double>::infinity();
            d.target.Reset();
        }
    }
}

// An operation that asks about itself while running gets false unless it was queued again, since
// its entry has already been emptied.
bool World::IsInvoking(const Component& component, std::string_view operation) const {
    return std::any_of(delayedCalls_.begin(), delayedCalls_.end(), [&](const DelayedCall& d) {
        return d.target == &component && (operation.empty() || d.operation->name == operation);
    });
}

// The count is fixed first, so an operation that queues itself again with no wait runs once per
// frame instead of looping forever.
void World::RunDelayedCalls() {
    const double now = clock_.GameTime();
    const size_t count = delayedCalls_.size();
    bool ran = false;
    for (size_t i = 0; i < count; ++i) {
        // The small tolerance absorbs rounding: a call due at 2.0000005 runs at game time 2.0
        // rather than a frame later.
        if (delayedCalls_[i].due > now + 1e-6) {
            continue;
        }
        Component* target = delayedCalls_[i].target.Get();
        const OpDesc* operation = delayedCalls_[i].operation;
        // The target and operation were copied out above because the call may grow the list and
        // move this entry. An operation that takes an int receives 0.
        delayedCalls_[i].target.Reset();
        ran = true;
        if (target != nullptr) {
            operation->call(*target, 0);
        }
    }
    if (ran) {
        std::erase_if(delayedCalls_, [](const DelayedCall& d) { return d.target == nullptr; });
    }
}

// Only records the request, so with several in one frame the last name wins.
void World::LoadScene(std::string_view name) {
    pendingScene_ = std::string(name);
    sceneLoadPending_ = true;
}

void World::ReplaceScene() {
    sceneLoadPending_ = false;
    std::string error;
    if (!LoadSceneNow(pendingScene_, error)) {
        Log::Error(error);
        sceneError_ = error;
    }
}

// Only roots are asked whether they survive, so a surviving mark on a child does not save it from
// its root's destruction. The old scene is gone and the name changed even when this returns false.
// Since it releases memory and shrinks the component list, it must not be called from inside a
// component's step.
bool World::LoadSceneNow(std::string_view name, std::string& error) {
    std::vector<GameObject*> roots;
    for (auto& o : objects_) {
        if (!o->IsDestroyed() && o->transform().Parent() == nullptr && !o->survivesLoad_) {
            roots.push_back(o.get());
        }
    }
    for (GameObject* root : roots) {
        DestroyObjectTree(*root);
    }
    // Frees the old scene before the new one is built, and drops the delayed calls that were aimed
    // at it.
    ReleaseDestroyed();
    sceneName_ = std::string(name);
    if (sceneSource_ == nullptr) {
        error = "no scene source to load \"" + sceneName_ + "\" from";
        return false;
    }
    return sceneSource_->BuildScene(*this, name, error);
}

void World::ApplicationPause(bool paused) {
    // Stored before the callbacks, so one that reads ApplicationPaused sees the new state.
    // Components need to be awake and active to be told, but need not have started.
    applicationPaused_ = paused;
    const size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c->awoken_ && c->IsActiveAndEnabled()) {
            c->OnApplicationPause(paused);
        }
    }
}

void World::ApplicationQuit() {
    const size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c->awoken_ && c->IsActiveAndEnabled()) {
            c->OnApplicationQuit();
        }
    }
}

// These shorthands forward to the current world. Without one, the lookups and copies give null,
// SendMessage gives false and the others do nothing.
GameObject* Find(std::string_view name) {
    World* w = World::Current();
    return w != nullptr ? w->Find(name) : nullptr;
}

GameObject* Instantiate(const TemplateRef& tmpl, Transform* parent) {
    World* w = World::Current();
    return w != nullptr && tmpl.tmpl != nullptr ? w->Instantiate(*tmpl.tmpl, parent) : nullptr;
}

GameObject* Instantiate(const TemplateRef& tmpl, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent) {
    World* w = World::Current();
    return w != nullptr && tmpl.tmpl != nullptr
               ? w->Instantiate(*tmpl.tmpl, position, rotation, parent)
               : nullptr;
}

void Destroy(Object* target, float delay) {
    if (World* w = World::Current()) {
        w->Destroy(target, delay);
    }
}

void DestroyImmediate(Object* target) {
    if (World* w = World::Current()) {
        w->DestroyImmediate(target);
    }
}

bool SendMessage(GameObject* target, std::string_view name, int value) {
    World* w = World::Current();
    return w != nullptr && target != nullptr && w->SendMessage(*target, name, value);
}

void LoadScene(std::string_view name) {
    if (World* w = World::Current()) {
        w->LoadScene(name);
    }
}

} // namespace platform
