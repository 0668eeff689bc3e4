/*
 * Runs the level's countdown: StartTimer launches a single routine that calls Tick once a second,
 * and Tick lowers timeToReach, redraws the label and, once the time is used up, hands the time-out
 * to GameManager. The outcome flags on GameManager freeze the clock while one is set.
 */
#include "level/level_data.h"

#include <cmath>
#include <cstdio>

#include "level/game_manager.h"
#include "level/level_events.h"
#include "level/save_point.h"

namespace tethered {

std::string FormatClock(float seconds) {
  long long whole = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
  char buf[16];
  // Minutes wrap at 60: 75.9 gives 1:15 and 3700 gives 1:40. Negative input counts as 0:00.
  std::snprintf(buf, sizeof buf, "%lld:%02lld", (whole / 60) % 60, whole % 60);
  return buf;
}

void LevelData::Start() {
  if (GameManager* gm = GameManager::_instance.get())
    if (auto* t = gm->outOfTimeTxt.get()) t->gameObject().SetActive(false);
}

void LevelData::StartTimer() {
  if (running_) return;
  running_ = true;
  StartRoutine(Clock());
}

Routine LevelData::Clock() {
  // The loop has no exit, so the countdown resumes by itself once the flags clear and time is put
  // back.
  for (;;) {
    co_await WaitForSeconds{1};
    Tick();
  }
}

void LevelData::Tick() {
  GameManager* gm = GameManager::_instance.get();
  if (!gm) return;
  // Tested before the decrement: the tick that reaches zero shows 0:00, and the time-out follows
  // on the next one.
  if (timeToReach <= 0) {
    // A finish reached on the last second stands; the time-out is acted upon once.
    if (!gm->isPreLevelFail && !gm->isLevelFail && !gm->isLevelComplete) {
      EmitOutcome(engine(), "timeout");
      if (SavePointHandler::HasSavePoint())
        gm->ShowPrefailPopUp();
      else
        gm->ShowLevelFailPopUp();
    }
    return;
  }
  if (gm->isPreLevelFail || gm->isLevelFail || gm->isLevelComplete) return;
  timeToReach -= 1;
  Text* label = timeToReachText.get();
  if (timeToReach <= 10) {
    if (label) label->color = {1, 0, 0, 1};
    if (auto* warn = gm->outOfTimeTxt.get()) warn->gameObject().SetActive(true);
  } else if (label) {
    label->color = {1, 1, 1, 1};
  }
  timerFormatted = FormatClock(timeToReach);
  if (label) label->text = timerFormatted;
}

}  // namespace tethered
