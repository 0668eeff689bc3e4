#include "platform/engine.h"

#include <algorithm>
#include <atomic>

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>

#include "platform/render_settings.h"
#include "runtime/core/event_log.h"
#include "runtime/core/scheduler.h"

namespace tethered {

namespace {
Engine* g_current = nullptr;
std::vector<Engine*> g_live;  // in order of construction
}  // namespace

Engine& Engine::Current() { return *g_current; }
bool Engine::HasCurrent() { return g_current != nullptr; }

Engine::Engine() {
  g_current = this;
  g_live.push_back(this);
  Provide(&log_);
  SetEvents(nullptr);
  scheduler_ = std::make_unique<Scheduler>(*this);
  Provide(scheduler_.get());
  renderSettings_ = std::make_unique<RenderSettings>();
  Provide(renderSettings_.get());
}

void Engine::NoService(const char* what) {
  std::fprintf(stderr,
               "tethered: this engine has no %s; build it through the composition root "
               "(RuntimeEngine in runtime/root/runtime_engine.h)\n",
               what);
  std::abort();
}

void Engine::NoService(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  NoService(status == 0 && name ? name : type.name());
}

size_t Engine::NextKey() {
  static std::atomic<size_t> next{0};
  return next++;
}

void* Engine::LookupClassWide(size_t key, bool evenDestroyed) {
  if (!g_current) return nullptr;
  if (void* t = g_current->Lookup(key, evenDestroyed)) return t;
  for (auto it = g_live.rbegin(); it != g_live.rend(); ++it)
    if (*it != g_current)
      if (void* t = (*it)->Lookup(key, evenDestroyed)) return t;
  return nullptr;
}

void Engine::Enter(size_t key, Entry entry) {
  if (key >= registry_.size()) registry_.resize(key + 1);
  registry_[key] = entry.service ? std::move(entry) : Entry{};
}

void Engine::SetPrefs(std::unique_ptr<Prefs> prefs) {
  prefs_ = std::move(prefs);
  Provide(prefs_.get());
}

void Engine::SetEvents(std::unique_ptr<EventLog> events) {
  events_ = events ? std::move(events) : std::make_unique<JsonEventLog>();
  if (auto* json = dynamic_cast<JsonEventLog*>(events_.get()))
    json->SetClock([this] { return time_.unscaledTime; });
  Provide(events_.get());
}

Engine::~Engine() {
  // Components see their destruction while every service still stands.
  auto objects = objects_;
  for (auto& o : objects)
    if (!o->destroyed_ && !o->parent_) DestroyNow(*o);
  updatable_.clear();
  lateUpdatable_.clear();
  fixedUpdatable_.clear();
  pendingStart_.clear();
  objects_.clear();
  // The managers go with their objects; what the engine kept of them is released here.
  for (Entry& e : registry_)
    if (e.component) e = {};
  scheduler_->Clear();
  for (auto& s : ownedSystems_) RemoveSystem(s.get());
  // A module's system is not found once the systems start going; the services stay until after.
  for (Entry& e : registry_)
    if (e.created) e = {};
  // Latest first: a module created on first use may lean on the services installed before it.
  while (!ownedSystems_.empty()) ownedSystems_.pop_back();
  for (size_t k = 0; k < registry_.size(); ++k)
    if (k != KeyOf<Log>() && k != KeyOf<EventLog>() && k != KeyOf<Prefs>()) registry_[k] = {};
  prefs_.reset();  // while the log it may warn to still stands
  registry_.clear();
  g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
  if (g_current == this) g_current = g_live.empty() ? nullptr : g_live.back();
}

// ---------------------------------------------------------------- objects

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
  auto o = std::make_shared<GameObject>(*this, std::move(name));
  GameObject& ref = *o;
  objects_.push_back(o);
  if (building_ > 0) builtObjects_.push_back(o);
  if (parent) ref.SetParent(parent, false);
  return ref;
}

void Engine::Destroy(GameObject& object) {
  if (object.destroyed_ || object.pendingDestroy_) return;
  object.pendingDestroy_ = true;
  pendingDestroyObjects_.push_back(object.weak_from_this());
  if (!inFrame_ && !building_ && !deferDestroy_) FlushDestroys();
}

void Engine::Destroy(Component& component) {
  if (component.destroyed_) return;
  pendingDestroyComponents_.push_back(component.weak_from_this());
  if (!inFrame_ && !building_ && !deferDestroy_) FlushDestroys();
}

void Engine::DontDestroyOnLoad(GameObject& object) {
  GameObject* root = &object;
  while (root->parent_) root = root->parent_;
  root->persistent_ = true;
}

GameObject* Engine::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (!o->destroyed_ && o->name_ == name && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

GameObject* Engine::FindIncludingInactive(std::string_view name) const {
  for (auto& o : objects_)
    if (!o->destroyed_ && o->name_ == name) return o.get();
  return nullptr;
}

void Engine::Register(Component& c) {
  if (c.WantsUpdate()) {
    if (c.moments_ & kMomentUpdate) updatable_.push_back(&c);
    if (c.moments_ & kMomentLateUpdate) lateUpdatable_.push_back(&c);
    if (c.moments_ & kMomentFixedUpdate) fixedUpdatable_.push_back(&c);
  }
  if (!Building() && c.owner_->ActiveInHierarchy()) Activated(*c.owner_);
}

void Engine::Activated(GameObject& object) {
  ++deferDestroy_;
  ActivateTree(object);
  --deferDestroy_;
  // Destruction asked for by Awake or OnEnable outside a frame happens once they are done.
  if (!deferDestroy_ && !inFrame_ && !building_) FlushDestroys();
}

void Engine::ActivateTree(GameObject& object) {
  if (object.destroyed_ || !object.ActiveInHierarchy()) return;
  // Awake and enable each component, then the children, parents first.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    auto c = object.components_[i];
    if (c->destroyed_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (c->destroyed_ || !object.ActiveInHierarchy()) return;
    if (c->enabled_ && !c->enabledSeen_) {
      c->enabledSeen_ = true;
      c->OnEnable();
      if (!c->started_) pendingStart_.push_back(c);
    }
  }
  std::vector<GameObject*> kids = object.children_;
  for (auto* k : kids)
    if (k->parent_ == &object && k->activeSelf_) ActivateTree(*k);
}

void Engine::DestroyComponentNow(Component& c) {
  if (c.destroyed_) return;
  auto keep = c.shared_from_this();
  if (c.enabledSeen_) {
    c.enabledSeen_ = false;
    c.OnDisable();
  }
  if (c.awoken_) c.OnDestroy();
  c.destroyed_ = true;
  // Pending calls of a dead owner are dropped when they come due; no scan here, so tearing
  // down a scene stays linear.
  scheduler_->StopAll(c);
  sweepNeeded_ = true;
}

void Engine::DestroyNow(GameObject& object) {
  if (object.destroyed_) return;
  auto keep = object.shared_from_this();
  object.pendingDestroy_ = true;
  auto comps = object.components_;
  for (auto& c : comps) {
    if (c->destroyed_) continue;
    if (c->enabledSeen_) {
      c->enabledSeen_ = false;
      c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    c->destroyed_ = true;
    scheduler_->StopAll(*c);
  }
  std::vector<GameObject*> kids = object.children_;
  for (auto* k : kids) DestroyNow(*k);
  object.destroyed_ = true;
  if (object.parent_) {
    auto& s = object.parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), &object), s.end());
    object.parent_ = nullptr;
  }
  object.children_.clear();
  sweepNeeded_ = true;
}

void Engine::Sweep() {
  if (!sweepNeeded_) return;
  sweepNeeded_ = false;
  // The frame's lists let go of the dead first, while their memory still stands.
  auto dead = [](Component* c) { return c->destroyed_; };
  std::erase_if(updatable_, dead);
  std::erase_if(lateUpdatable_, dead);
  std::erase_if(fixedUpdatable_, dead);
  // Memory goes only here, at a frame boundary, so no moment still on the stack loses its object.
  for (auto& o : objects_)
    if (!o->destroyed_) std::erase_if(o->components_, [](auto& c) { return c->destroyed_; });
  objects_.erase(
      std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->destroyed_; }),
      objects_.end());
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder build) {
  scenes_.push_back({buildIndex, std::move(name), std::move(build)});
}

void Engine::LoadScene(int buildIndex) {
  for (auto& s : scenes_)
    if (s.index == buildIndex) {
      requestedScene_ = buildIndex;
      events_->Emit("load", {{"name", s.name}});
      return;
    }
  log_.Error("no scene at build index " + std::to_string(buildIndex));
}

void Engine::LoadScene(std::string_view name) {
  for (auto& s : scenes_)
    if (s.name == name) {
      requestedScene_ = s.index;
      events_->Emit("load", {{"name", s.name}});
      return;
    }
  log_.Error("no scene named \"" + std::string(name) + "\"");
}

void Engine::LoadSceneNow(int buildIndex) { BuildScene(buildIndex); }

void Engine::BuildScene(int index) {
  const SceneEntry* entry = nullptr;
  for (auto& s : scenes_)
    if (s.index == index) entry = &s;
  if (!entry) {
    log_.Error("no scene at build index " + std::to_string(index));
    return;
  }
  for (auto* s : systems_) s->BeforeSceneUnload(*this);
  auto objects = objects_;
  for (auto& o : objects)
    if (!o->destroyed_ && !o->parent_ && !o->persistent_) DestroyNow(*o);
  Sweep();

  activeScene_ = {entry->index, entry->name};
  // A scene's look is its own: what the last one set (a storm's dark ambient light, a theme's
  // fog) must not carry over into the next.
  *renderSettings_ = RenderSettings{};
  // Nor does a stopped or slowed clock: a pause left on (a scene left from under the pause page,
  // a slow-motion trigger whose reset died with its scene) would freeze every delayed call of
  // the new scene.
  time_.timeScale = 1;
  events_->Emit("scene", {{"name", entry->name}, {"index", entry->index}});
  ++building_;
  builtObjects_.clear();
  entry->build(*this);
  --building_;
  ++deferDestroy_;  // destruction asked for while waking waits until every object is awake
  AwakenBuilt();
  --deferDestroy_;
  FlushDestroys();
  auto listeners = sceneLoaded_;
  for (auto& [id, f] : listeners) f(activeScene_);
}

void Engine::AwakenBuilt() {
  auto built = std::move(builtObjects_);
  builtObjects_.clear();
  for (auto& w : built) {
    auto o = w.lock();
    if (!o || o->destroyed_ || !o->ActiveInHierarchy()) continue;
    // Only this object's components: children come later in creation order.
    for (size_t i = 0; i < o->components_.size(); ++i) {
      auto c = o->components_[i];
      if (c->destroyed_) continue;
      if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
      }
      if (c->destroyed_ || !o->ActiveInHierarchy()) break;
      if (c->enabled_ && !c->enabledSeen_) {
        c->enabledSeen_ = true;
        c->OnEnable();
        if (!c->started_) pendingStart_.push_back(c);
      }
    }
  }
}

int Engine::OnSceneLoaded(std::function<void(const SceneInfo&)> listener) {
  int id = nextListenerId_++;
  sceneLoaded_.emplace_back(id, std::move(listener));
  return id;
}

void Engine::RemoveSceneLoadedListener(int id) {
  sceneLoaded_.erase(std::remove_if(sceneLoaded_.begin(), sceneLoaded_.end(),
                                    [&](auto& p) { return p.first == id; }),
                     sceneLoaded_.end());
}

// ---------------------------------------------------------------- time and frames

void Engine::SetTimeScale(double scale) { time_.timeScale = std::max(0.0, scale); }

void Engine::Step(double dt) {
  inFrame_ = true;
  ++time_.frameCount;
  time_.unscaledDeltaTime = dt;
  time_.deltaTime = dt * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += dt;

  auto systems = systems_;
  for (auto* s : systems) s->BeginFrame(*this);  // input
  RunFixedSteps(systems);                        // fixed step
  RunStartAndUpdate();                           // update
  for (auto* s : systems) s->Update(*this);
  scheduler_->Run(time_);                     // timers
  for (auto* s : systems) s->Animate(*this);  // animation
  RunLateUpdate();                            // late update
  for (auto* s : systems) s->LateUpdate(*this);
  for (auto* s : systems) s->EndFrame(*this);  // output
  EndOfFrame();
  inFrame_ = false;
}

void Engine::RunFor(double seconds, double dt) {
  const double end = time_.unscaledTime + seconds - 1e-9;
  while (time_.unscaledTime < end) Step(dt);
}

void Engine::RunFixedSteps(const std::vector<EngineSystem*>& systems) {
  if (!(time_.deltaTime > 0)) return;  // time scale 0 freezes the fixed clock
  fixedAccumulator_ += time_.deltaTime;
  constexpr double kStep = Time::kFixedStep;
  int steps = 0;
  while (fixedAccumulator_ >= kStep - 1e-9 && steps < Time::kMaxFixedStepsPerFrame) {
    fixedAccumulator_ -= kStep;
    ++steps;
    ++time_.fixedStepCount;
    const size_t n = fixedUpdatable_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = fixedUpdatable_[i];
      if (c->destroyed_ || !c->started_ || !c->enabledSeen_) continue;
      c->FixedUpdate(kStep);
    }
    for (auto* s : systems) s->FixedStep(*this, kStep);
  }
  // After a slow frame the rest is dropped rather than chased.
  if (fixedAccumulator_ >= kStep - 1e-9 || fixedAccumulator_ < 0) fixedAccumulator_ = 0;
}

void Engine::RunStartAndUpdate() {
  // Start before the first update; components enabled during these run next frame.
  auto starting = std::move(pendingStart_);
  pendingStart_.clear();
  for (auto& w : starting) {
    auto c = w.lock();
    if (!c || c->destroyed_ || c->started_ || !c->enabledSeen_) continue;
    c->started_ = true;
    c->Start();
  }
  // Entries stay valid for the whole pass: memory is only released by the sweep.
  const size_t n = updatable_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = updatable_[i];
    if (c->destroyed_ || !c->started_ || !c->enabledSeen_) continue;
    c->Update();
  }
}

void Engine::RunLateUpdate() {
  const size_t n = lateUpdatable_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = lateUpdatable_[i];
    if (c->destroyed_ || !c->started_ || !c->enabledSeen_) continue;
    c->LateUpdate();
  }
}

void Engine::EndOfFrame() {
  FlushDestroys();
  Sweep();
  if (requestedScene_ >= 0) {
    int index = requestedScene_;
    requestedScene_ = -1;
    BuildScene(index);
  }
}

void Engine::FlushDestroys() {
  // Destruction can cascade (OnDestroy destroying others): drain until quiet.
  while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
    auto objs = std::move(pendingDestroyObjects_);
    pendingDestroyObjects_.clear();
    for (auto& w : objs)
      if (auto o = w.lock()) DestroyNow(*o);
    auto comps = std::move(pendingDestroyComponents_);
    pendingDestroyComponents_.clear();
    for (auto& w : comps)
      if (auto c = w.lock()) DestroyComponentNow(*c);
  }
}

// ---------------------------------------------------------------- systems

void Engine::AddSystem(EngineSystem* system) {
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end())
    systems_.push_back(system);
}

void Engine::RemoveSystem(EngineSystem* system) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

EngineSystem& Engine::AdoptSystem(std::unique_ptr<EngineSystem> system) {
  EngineSystem& ref = *system;
  ownedSystems_.push_back(std::move(system));
  AddSystem(&ref);
  return ref;
}

}  // namespace tethered
