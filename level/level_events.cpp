#include "level/level_events.h"

#include <string>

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
}  // namespace

void EmitOutcome(Engine& engine, const char* what) {
  if (std::string_view(what) == "complete")
    engine.events().Emit(
        "outcome",
        {{"what", what}, {"level", Level()}, {"left", Left()}, {"reward", LevelRewardOf(Level())}});
  else
    engine.events().Emit("outcome", {{"what", what}, {"level", Level()}, {"left", Left()}});
}

void EmitSavePoint(Engine& engine) {
  engine.events().Emit("savepoint", {{"level", Level()}, {"left", Left()}});
}

}  // namespace tethered
