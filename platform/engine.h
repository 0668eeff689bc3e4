#pragma once
// The engine as the game sees it: objects, scenes, time, delayed calls and the services.
// The core runs the frame's phases (platform/engine_system.h) and owns objects, scenes, clocks
// and delayed calls; the services (preferences, sound, interface, tweens) are created and
// installed by the composition root, runtime/root/runtime_engine.h.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/engine_system.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/time.h"

namespace tethered {

class AudioSystem;
class UISystem;
class TweenManager;
class RenderSettings;
class Scheduler;

using SceneBuilder = std::function<void(Engine&)>;

struct SceneInfo {
  int buildIndex = -1;
  std::string name;
};

class Engine {
 public:
  // What the composition root (RuntimeEngine) is given; it supplies what is left empty.
  struct Services {
    std::unique_ptr<Prefs> prefs;        // in memory when empty
    std::unique_ptr<EventLog> events;    // kept in memory when empty
    std::unique_ptr<AudioSystem> audio;  // null device when empty
  };
  // A bare engine: objects, scenes, time and delayed calls, no services.
  Engine();
  virtual ~Engine();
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
  // Requests are carried out at the end of the frame: a single-scene replacement, which starts
  // with the default render settings and at time scale 1.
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
  // One frame of `unscaledDt` seconds through the phases of platform/engine_system.h, then
  // destruction and scene loads.
  void Step(double unscaledDt = 1.0 / 60.0);
  void RunFor(double seconds, double dt = 1.0 / 60.0);  // whole frames until `seconds` passed

  // ---- services
  Prefs& prefs() { return prefs_ ? *prefs_ : Missing<Prefs>("preferences store"); }
  Log& log() { return log_; }
  EventLog& events() { return *events_; }
  AudioSystem& audio() { return audio_ ? *audio_ : Missing<AudioSystem>("sound system"); }
  UISystem& ui() { return ui_ ? *ui_ : Missing<UISystem>("interface system"); }
  TweenManager& tweens() { return tweens_ ? *tweens_ : Missing<TweenManager>("tween manager"); }
  RenderSettings& renderSettings() { return *renderSettings_; }
  Scheduler& scheduler() { return *scheduler_; }

  // Installed by the composition root. The engine keeps the preferences and events until its
  // last object is gone; the others are systems it was given to adopt, or outlive it.
  void SetPrefs(std::unique_ptr<Prefs> prefs);
  void SetEvents(std::unique_ptr<EventLog> events);
  void SetAudio(AudioSystem* audio) { audio_ = audio; }
  void SetUI(UISystem* ui) { ui_ = ui; }
  void SetTweens(TweenManager* tweens) { tweens_ = tweens; }

  // Engine modules (physics, rendering) hook into the frame's phases through systems, which run
  // in the order they were added.
  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);
  // The engine owns this one and destroys it after every object, latest first; modules create
  // theirs on first use.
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
  template <class T>
  [[noreturn]] static T& Missing(const char* what) {
    NoService(what);
  }
  [[noreturn]] static void NoService(const char* what);
  void BuildScene(int index);
  void RunFixedSteps(const std::vector<EngineSystem*>& systems);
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
  AudioSystem* audio_ = nullptr;
  UISystem* ui_ = nullptr;
  TweenManager* tweens_ = nullptr;
  std::unique_ptr<RenderSettings> renderSettings_;
  std::unique_ptr<Scheduler> scheduler_;
  Log log_;
  Time time_;
  std::vector<std::shared_ptr<GameObject>> objects_;
  // One list per per-frame moment, holding the components whose class overrides it, in
  // registration order. Plain pointers: a component's memory outlives its entry, because the
  // sweep drops dead entries before it releases anything.
  std::vector<Component*> updatable_;
  std::vector<Component*> lateUpdatable_;
  std::vector<Component*> fixedUpdatable_;
  double fixedAccumulator_ = 0;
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

}  // namespace tethered
