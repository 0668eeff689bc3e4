#pragma once
// The engine as the game sees it: objects, scenes, time, delayed calls and the services.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/prefs.h"

namespace tethered {

class AudioSystem;
class UISystem;
class TweenManager;
class RenderSettings;
class Scheduler;
class EngineSystem;

// Scaled and unscaled clocks of the current frame.
struct Time {
  double deltaTime = 0;          // scaled duration of this frame
  double unscaledDeltaTime = 0;  // wall duration of this frame (1/60 headless)
  double time = 0;               // scaled seconds since start, at the start of this frame
  double unscaledTime = 0;       // unscaled seconds since start
  double timeScale = 1;
  uint64_t frameCount = 0;
};

using SceneBuilder = std::function<void(Engine&)>;

struct SceneInfo {
  int buildIndex = -1;
  std::string name;
};

class Engine {
 public:
  struct Services {
    std::unique_ptr<Prefs> prefs;        // in memory when empty
    std::unique_ptr<EventLog> events;    // kept in memory when empty
    std::unique_ptr<AudioSystem> audio;  // null device when empty
  };
  explicit Engine(Services services = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine the game runs in; class-wide look-ups (`Instance` accessors) go through it.
  static Engine& Current();
  static bool HasCurrent();

  // ---- objects
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Destruction happens at the end of the frame; the object counts as destroyed from then on.
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  // Keeps the object's root alive through scene loads.
  void DontDestroyOnLoad(GameObject& object);
  GameObject* Find(std::string_view name) const;  // first active object of that name
  GameObject* FindIncludingInactive(std::string_view name) const;
  template <class T>
  T* FindObjectOfType() const {  // first live component of type T on an active object
    for (auto& o : objects_)
      if (!o->IsDestroyed() && o->ActiveInHierarchy())
        if (auto* c = o->GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::shared_ptr<GameObject>>& Objects() const { return objects_; }

  // ---- scenes
  void RegisterScene(int buildIndex, std::string name, SceneBuilder build);
  // Requests are carried out at the end of the frame: a single-scene replacement.
  void LoadScene(int buildIndex);
  void LoadScene(std::string_view name);
  // Loads at once; for start-up and tests, never from inside a frame.
  void LoadSceneNow(int buildIndex);
  const SceneInfo& ActiveScene() const { return activeScene_; }
  // Called after each scene has finished loading.
  int OnSceneLoaded(std::function<void(const SceneInfo&)> listener);
  void RemoveSceneLoadedListener(int id);

  // ---- time
  const Time& time() const { return time_; }
  void SetTimeScale(double scale);

  // ---- frames
  // One frame of `unscaledDt` seconds: input, physics, updates, delayed calls and routines,
  // tweens, late updates, rendering, then destruction and scene loads.
  void Step(double unscaledDt = 1.0 / 60.0);
  void RunFor(double seconds, double dt = 1.0 / 60.0);  // whole frames until `seconds` passed

  // ---- services
  Prefs& prefs() { return *prefs_; }
  Log& log() { return log_; }
  EventLog& events() { return *events_; }
  AudioSystem& audio() { return *audio_; }
  UISystem& ui() { return *ui_; }
  TweenManager& tweens() { return *tweens_; }
  RenderSettings& renderSettings() { return *renderSettings_; }
  Scheduler& scheduler() { return *scheduler_; }

  // Engine modules (physics, rendering) hook into the frame through systems.
  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);
  // The engine owns this one; modules create theirs on first use.
  EngineSystem& AdoptSystem(std::unique_ptr<EngineSystem> system);
  template <class T>
  T& EnsureSystem() {
    if (auto* t = FindSystem<T>()) return *t;
    return static_cast<T&>(AdoptSystem(std::make_unique<T>(*this)));
  }
  template <class T>
  T* FindSystem() const {
    for (auto* s : systems_)
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }

  // Internal plumbing used by GameObject and Component.
  void Register(Component& c);
  void Activated(GameObject& object);
  bool Building() const { return building_ > 0; }

 private:
  void BuildScene(int index);
  void RunStartAndUpdate();
  void RunLateUpdate();
  void EndOfFrame();
  void FlushDestroys();
  void ActivateTree(GameObject& object);
  void DestroyNow(GameObject& object);
  void DestroyComponentNow(Component& c);
  void AwakenBuilt();
  void Sweep();

  struct SceneEntry {
    int index;
    std::string name;
    SceneBuilder build;
  };

  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<EventLog> events_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<UISystem> ui_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<RenderSettings> renderSettings_;
  std::unique_ptr<Scheduler> scheduler_;
  Log log_;
  Time time_;
  std::vector<std::shared_ptr<GameObject>> objects_;
  // Registration order. Plain pointers: a component's memory outlives its entry, because the
  // sweep drops dead entries before it releases anything.
  std::vector<Component*> updatable_;
  std::vector<std::weak_ptr<Component>> pendingStart_;
  std::vector<std::weak_ptr<GameObject>> pendingDestroyObjects_;
  std::vector<std::weak_ptr<Component>> pendingDestroyComponents_;
  std::vector<SceneEntry> scenes_;
  std::vector<std::pair<int, std::function<void(const SceneInfo&)>>> sceneLoaded_;
  int nextListenerId_ = 1;
  int requestedScene_ = -1;
  SceneInfo activeScene_;
  std::vector<EngineSystem*> systems_;
  std::vector<std::unique_ptr<EngineSystem>> ownedSystems_;
  int building_ = 0;
  int deferDestroy_ = 0;
  bool inFrame_ = false;
  bool sweepNeeded_ = false;
  std::vector<std::weak_ptr<GameObject>> builtObjects_;
};

// The class-wide instance of the game's managers: `instance` while it is live, else the first
// live T among the active objects of the current engine (stored back), else null.
template <class T>
T* FindInstance(Ref<T>& instance) {
  if (!instance && Engine::HasCurrent())
    if (T* found = Engine::Current().FindObjectOfType<T>()) instance = found->template refAs<T>();
  return instance.get();
}

// A module that takes part in every frame.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame(Engine&) {}           // input and pointer events
  virtual void FixedUpdate(Engine&, double) {}  // called with the scaled frame time
  virtual void EndFrame(Engine&) {}             // after late update: render, audio
  virtual void BeforeSceneUnload(Engine&) {}
};

}  // namespace tethered
