#pragma once
// The composition root: the one place that creates the runtime's services and installs them in
// an engine. The app and the test harness build their engines here; modules created on first
// use (physics, rendering, vehicles, adverts, links) join by themselves.
#include "platform/engine.h"

namespace tethered {

// Adds, in this order, the tween manager, the interface system, the sound system (on the null
// device when none is given) and the release of what scene changes free as systems the engine
// owns, and installs the preferences store (in memory when none is given) and the event log.
void InstallRuntime(Engine& engine, Engine::Services services = {});

// An engine with every runtime service.
class RuntimeEngine : public Engine {
 public:
  explicit RuntimeEngine(Services services = {}) { InstallRuntime(*this, std::move(services)); }
};

}  // namespace tethered
