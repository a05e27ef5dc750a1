#pragma once
// The running scene: every live object and component, the frame loop that calls their
// steps, the clock, routines, delayed calls, destruction and scene loads.
//
// Frame order: input -> pending Starts -> fixed steps (each: every FixedUpdate, then the
// physics step and its contact callbacks; around them all, interpolated bodies swap their
// physics pose in and their shown pose out) -> Update -> due routines and delayed calls ->
// LateUpdate -> render, OnGUI -> end-of-frame routines -> destruction -> scene load.

#include "platform/scene/GameObject.h"
#include "platform/scene/Template.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FieldDesc;
struct OpDesc;

// A backend that takes part in every frame (input, physics, rendering, audio).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Before any step of the frame: poll input.
    virtual void BeginFrame() {}
    // Before the frame's first fixed step, also in a frame without one: whatever was shown
    // between steps gives way to the state the steps work on (interpolated bodies take their
    // physics pose back).
    virtual void BeginFixedSteps() {}
    // After every FixedUpdate of one fixed step: step the physics, then report contacts.
    virtual void FixedStep(float /*seconds*/) {}
    // After the frame's last fixed step, also in a frame without one; `fraction` is how far
    // the game time has gone into the next step (Clock::FixedStepFraction).
    virtual void EndFixedSteps(float /*fraction*/) {}
    // After LateUpdate: draw the frame (OnGUI follows).
    virtual void Render() {}
    // After OnGUI: present the frame.
    virtual void EndFrame() {}
};

// Builds a scene's objects into a world (the JSON loader does this).
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual bool BuildScene(World& world, std::string_view name, std::string& error) = 0;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world of the running game (the most recently made one that is still alive).
    static World* Current();

    Clock& GetClock() { return clock_; }
    RoutineScheduler& Routines() { return routines_; }
    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);
    void SetSceneSource(SceneSource* source) { sceneSource_ = source; }

    // Runs one frame that took `realSeconds` of real time.
    void Frame(float realSeconds);

    // A new active object; at the root, or under `parent` keeping its local placement zero.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Deep copy of a template (or of a live object): objects, components and field values,
    // with references inside the copy pointing into the copy. Awake and OnEnable of the
    // copy have run when this returns.
    GameObject* Instantiate(const Template& tmpl, Transform* parent = nullptr);
    GameObject* Instantiate(const Template& tmpl, const glm::vec3& position,
                            const glm::quat& rotation, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);

    // Destruction takes effect at the end of this frame (or `delay` seconds of game time
    // later); children go with their parent.
    void Destroy(Object* target, float delay = 0.0f);
    // Destruction takes effect now; the memory is released at the end of the frame.
    void DestroyImmediate(Object* target);

    // The first active object with that name, in creation order; null when none.
    GameObject* Find(std::string_view name) const;
    // Like Find, but an inactive object is returned when no active one has the name.
    GameObject* FindAny(std::string_view name) const;
    int CountActive(std::string_view name) const;
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }

    // Calls the operation `name` on every component of the object that has one; an
    // operation without an argument is called without it. Inactive objects get nothing.
    // Returns whether some component had the operation.
    bool SendMessage(GameObject& target, std::string_view name, int value);
    // Calls one component's operation by name now; false when it has none.
    static bool CallOperation(Component& component, std::string_view name, int value);

    void Invoke(Component& component, std::string_view operation, float seconds);
    void CancelInvoke(const Component& component, std::string_view operation);
    bool IsInvoking(const Component& component, std::string_view operation) const;

    // The scene is replaced at the end of the frame, except objects that survive loads.
    void LoadScene(std::string_view name);
    // Replaces the scene at once (start-up).
    bool LoadSceneNow(std::string_view name, std::string& error);
    const std::string& SceneName() const { return sceneName_; }
    // True when the last frame ended by replacing its scene (LoadScene): the picture that
    // frame drew shows a scene that is gone, so a window does not present it.
    bool SceneReplacedAtFrameEnd() const { return replacedAtFrameEnd_; }
    // Why the last scene load asked by LoadScene failed; empty while none has.
    const std::string& SceneError() const { return sceneError_; }

    // Tells every live component that the application left the front (true: focus lost,
    // sent to the background) or came back; the last word is kept for components that come
    // up while the application is away.
    void ApplicationPause(bool paused);
    bool ApplicationPaused() const { return applicationPaused_; }
    void ApplicationQuit();
    // The game asks to end (the Quit control): the app finishes the frame, then closes the
    // normal way, through ApplicationQuit. Nothing stops before the app looks.
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // While a batch is open, new components wait for EndBatch to run Awake/OnEnable, so a
    // loader can set every field first. Batches nest.
    void BeginBatch();
    void EndBatch();

private:
    friend class GameObject;
    friend class Component;

    // The operation is the target type's own description, which lives as long as the
    // registry, so queueing a call copies no name.
    struct DelayedCall {
        Ref<Component> target;
        const OpDesc* operation;
        double due;
    };
    struct PendingDestroy {
        Ref<Object> target;
        double due;
    };

    void RegisterComponent(Component& component);
    void RegisterObject(std::unique_ptr<GameObject> object);
    void Activate(Component& component);
    void Deactivate(Component& component);
    void RunStarts();
    void RunDelayedCalls();
    void ProcessDestroyQueue();
    void DestroyNow(Object& target);
    void DestroyObjectTree(GameObject& object);
    void DestroyComponentNow(Component& component);
    void ReleaseDestroyed();
    void ReplaceScene();
    GameObject* Copy(const GameObject& original, Transform* parent,
                     std::vector<std::pair<const Object*, Object*>>& map);
    template <class F> void ForEachLive(F&& step);

    World* previous_;
    bool quitRequested_ = false;
    bool applicationPaused_ = false;
    Clock clock_;
    RoutineScheduler routines_;
    std::vector<EngineSystem*> systems_;
    SceneSource* sceneSource_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    std::vector<Component*> pendingStarts_;
    std::vector<Component*> batch_;
    int batchDepth_ = 0;
    // The batch whose components EndBatch is waking, and whether it is doing so.
    std::vector<Component*> wakingBatchStore_;
    bool wakingBatch_ = false;
    std::vector<DelayedCall> delayedCalls_;
    std::vector<PendingDestroy> destroyQueue_;
    // The objects of the tree being destroyed, kept between destructions so that removing an
    // object in flight allocates nothing; a destruction started inside another uses its own.
    std::vector<GameObject*> destroyTree_;
    int destroyDepth_ = 0;
    // What a copy of a tree (Instantiate) works with: the originals beside their copies in
    // the order made, the same sorted for lookups, one component's fields. Kept between
    // copies so that laying a tunnel piece does not build them anew each time.
    struct CopyTables {
        std::vector<std::pair<const Object*, Object*>> pairs;
        std::vector<std::pair<const Object*, Object*>> sorted;
        std::vector<const FieldDesc*> fields;
    };
    CopyTables copyTables_;
    int copyDepth_ = 0;
    bool hasDestroyed_ = false;
    std::string pendingScene_;
    bool sceneLoadPending_ = false;
    bool replacedAtFrameEnd_ = false;
    std::string sceneError_;
    std::string sceneName_;
};

// The game's shorthands for the running world.
GameObject* Find(std::string_view name);
GameObject* Instantiate(const TemplateRef& tmpl, Transform* parent = nullptr);
GameObject* Instantiate(const TemplateRef& tmpl, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent = nullptr);
void Destroy(Object* target, float delay = 0.0f);
void DestroyImmediate(Object* target);
bool SendMessage(GameObject* target, std::string_view name, int value);
void LoadScene(std::string_view name);

} // namespace platform
