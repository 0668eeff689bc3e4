/*
 * Writes outcome and save-point lines to the event log and remembers what ended the run.
 * EmitOutcome records the cause before it logs, and RunEndCause later gives that cause to the
 * level-fail page. Level number and time left are logged as 0 when the component that knows them
 * is absent.
 */
#include "level/level_events.h"

#include <string>
#include <string_view>

#include "level/game_manager.h"
#include "level/level_data.h"

namespace tethered {

namespace {
int Level() {
  GameManager* gm = GameManager::_instance.get();
  return gm ? gm->PlayedLevel() : 0;
}
double Left() {
  LevelData* clock = LevelData::_instance.get();
  return clock ? static_cast<double>(clock->timeToReach) : 0.0;
}

// Kept with the level manager it belongs to, so a new level scene starts with none.
struct Cause {
  Ref<GameManager> level;
  std::string what;
};
Cause& LastCause() {
  static Cause cause;
  return cause;
}
void RecordCause(std::string_view what) {
  Cause& c = LastCause();
  GameManager* gm = GameManager::_instance.get();
  if (!gm) return;
  // A record made under another level manager is replaced, so an earlier scene's cause does not
  // carry over.
  if (c.level.get() != gm) c = {GameManager::_instance, {}};
  // The first cause stands until a continue: "timeout" after "crash" leaves "crash", and
  // "complete" changes nothing.
  if (what == "continue")
    c.what.clear();
  else if (c.what.empty() && (what == "crash" || what == "chain" || what == "timeout"))
    c.what = what;
}
}  // namespace

std::string RunEndCause() {
  const Cause& c = LastCause();
  GameManager* gm = GameManager::_instance.get();
  // Ownership is tested here too, since this level may not have recorded anything yet.
  return gm && c.level.get() == gm ? c.what : std::string();
}

void EmitOutcome(Engine& engine, const char* what) {
  RecordCause(what);
  if (std::string_view(what) == "complete")
    engine.Get<EventLog>().Emit(
        "outcome",
        {{"what", what}, {"level", Level()}, {"left", Left()}, {"reward", LevelRewardOf(Level())}});
  else
    engine.Get<EventLog>().Emit("outcome", {{"what", what}, {"level", Level()}, {"left", Left()}});
}

void EmitSavePoint(Engine& engine) {
  engine.Get<EventLog>().Emit("savepoint", {{"level", Level()}, {"left", Left()}});
}

}  // namespace tethered
