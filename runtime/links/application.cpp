/*
 * Holds the quit request as a flag in the engine and emits one "quit" event, on the first request
 * only.
 */
#include "platform/application.h"

#include "platform/engine.h"

namespace tethered {

namespace {

class QuitFlag : public EngineSystem {
 public:
  explicit QuitFlag(Engine&) {}
  bool requested = false;
};

}  // namespace

void RequestQuit(Engine& engine) {
  auto& flag = engine.Get<QuitFlag>();
  if (!flag.requested) engine.Get<EventLog>().Emit("quit", {});
  flag.requested = true;
}

bool QuitRequested(Engine& engine) {
  // No flag object yet means nobody has asked to quit.
  const QuitFlag* flag = engine.Find<QuitFlag>();
  return flag && flag->requested;
}

}  // namespace tethered
