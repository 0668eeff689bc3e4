#pragma once
// The engine as the game sees it: objects, scenes, time, delayed calls and the services.
// The core runs the frame's phases (platform/engine_system.h) and owns objects, scenes, clocks
// and delayed calls; the services (preferences, sound, interface, tweens) are created and
// installed by the composition root, runtime/root/runtime_engine.h.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/audio.h"
#include "platform/engine_system.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/ref.h"
#include "platform/time.h"

namespace tethered {

class AudioSystem;
class UISystem;
class TweenManager;
class RenderSettings;
class Scheduler;

using SceneBuilder = std::function<void(Engine&)>;

// What a missing service the composition root installs is called, in the engine's stop message.
template <class T>
inline constexpr const char* kServiceName = nullptr;
template <>
inline constexpr const char* kServiceName<Prefs> = "preferences store";
template <>
inline constexpr const char* kServiceName<AudioSystem> = "sound system";
template <>
inline constexpr const char* kServiceName<UISystem> = "interface system";
template <>
inline constexpr const char* kServiceName<TweenManager> = "tween manager";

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

  // The engine the game runs in: the game's class-wide names (platform/instance.h) read its
  // registry.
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
  // One registry, by type, for everything the game and the modules reach through the engine:
  // the core's own services (Log, EventLog, RenderSettings, Scheduler), those the composition
  // root installs (Prefs, AudioSystem, UISystem, TweenManager), the modules' systems and the
  // game's managers. `Get` answers or stops: a system (an EngineSystem built from the engine) is
  // created on first use, a missing service is a message naming it. `Find` answers or is null.
  template <class T>
  T& Get() {
    if (T* t = Find<T>()) return *t;
    if constexpr (kServiceName<T> != nullptr) {
      NoService(kServiceName<T>);
    } else if constexpr (std::is_base_of_v<EngineSystem, T> &&
                         std::is_constructible_v<T, Engine&>) {
      auto system = std::make_unique<T>(*this);
      T& t = *system;
      AdoptSystem(std::move(system));
      Enter(KeyOf<T>(), Entry{&t, nullptr, {}, {}, true});
      return t;
    } else {
      NoService(typeid(T));
    }
  }
  template <class T>
  T* Find() const {
    return static_cast<T*>(Lookup(KeyOf<T>(), false));
  }
  // A component kept with `Keep`, even once destroyed: its fields stay readable.
  template <class T>
  T* FindKept() const {
    return static_cast<T*>(Lookup(KeyOf<T>(), true));
  }
  // What the design's class-wide names answer (platform/instance.h): the T of the current
  // engine, else of the latest other live engine that has one (a test may hold a second).
  template <class T>
  static T* FindClassWide(bool evenDestroyed = false) {
    return static_cast<T*>(LookupClassWide(KeyOf<T>(), evenDestroyed));
  }
  // Installs a service or system the engine does not own (null withdraws it).
  template <class T>
  void Provide(T* service) {
    Enter(KeyOf<T>(), Entry{service, nullptr, {}, {}});
  }
  // A component as the scene's one T (a manager), until it is destroyed.
  template <class T>
  void Provide(const Ref<T>& component) {
    T* t = component.get();
    Enter(KeyOf<T>(), Entry{t, t, std::weak_ptr<const void>(component.weak()), {}});
  }
  // A component as the scene's one T whose fields must outlive its scene: the engine holds it.
  template <class T>
  void Keep(std::shared_ptr<T> component) {
    T* t = component.get();
    Enter(KeyOf<T>(), Entry{t, t, {}, std::move(component)});
  }
  template <class T>
  void Withdraw() {
    Enter(KeyOf<T>(), Entry{});
  }

  // Installed by the composition root. The engine keeps the preferences and events until its
  // last object is gone; the systems it is given to adopt it destroys after every object.
  void SetPrefs(std::unique_ptr<Prefs> prefs);
  void SetEvents(std::unique_ptr<EventLog> events);

  // Engine modules (physics, rendering) hook into the frame's phases through systems, which run
  // in the order they were added.
  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);
  // The engine owns this one and destroys it after every object, latest first; modules create
  // theirs on first use (`Get`).
  EngineSystem& AdoptSystem(std::unique_ptr<EngineSystem> system);

  // Internal plumbing used by GameObject and Component.
  void Register(Component& c);
  void Activated(GameObject& object);
  bool Building() const { return building_ > 0; }

 private:
  struct Entry {
    void* service = nullptr;
    const Component* component = nullptr;  // set for a manager: gone once it is destroyed
    std::weak_ptr<const void> watched;     // a manager provided by reference
    std::shared_ptr<const void> kept;      // a manager the engine keeps
    bool created = false;                  // a module's system, made on first use
  };
  // One small number per type, so a look-up is an index: services are asked for every frame.
  template <class T>
  static size_t KeyOf() {
    static const size_t key = NextKey();
    return key;
  }
  static size_t NextKey();
  void* Lookup(size_t key, bool evenDestroyed) const {
    if (key >= registry_.size()) return nullptr;
    const Entry& e = registry_[key];
    if (e.component) {
      if (!e.kept && e.watched.expired()) return nullptr;
      if (!evenDestroyed && e.component->IsDestroyed()) return nullptr;
    }
    return e.service;
  }
  void Enter(size_t key, Entry entry);
  static void* LookupClassWide(size_t key, bool evenDestroyed);
  [[noreturn]] static void NoService(const std::type_info& type);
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

  std::vector<Entry> registry_;  // index = KeyOf<T>()
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<EventLog> events_;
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

// The engine's one T: the registered one while it is live, else the first live T among the active
// objects of the current engine (registered from then on), else null.
template <class T>
T* FindInstance() {
  if (T* t = Engine::FindClassWide<T>()) return t;
  if (!Engine::HasCurrent()) return nullptr;
  Engine& e = Engine::Current();
  T* found = e.FindObjectOfType<T>();
  if (found) e.Provide(found->template refAs<T>());
  return found;
}

}  // namespace tethered
