#pragma once
// The level clock: counts the time left down once a second and hands a time-out to the
// outcome rules.
#include <string>

#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"

namespace tethered {

class LevelData : public Component {
 public:
  static constexpr Registered<LevelData> _instance{};
  float timeToReach = 30;  // seconds left
  Ref<Text> timeToReachText;
  std::string timerFormatted;

  void Awake() override { engine().Provide(refAs<LevelData>()); }
  void Start() override;
  bool WantsUpdate() const override { return false; }

  // Starts the clock; a running clock keeps running and no second one starts.
  void StartTimer();
  bool Running() const { return running_; }

  TETHERED_OPERATIONS(LevelData, {"StartTimer", &LevelData::StartTimer})

 private:
  Routine Clock();
  void Tick();
  bool running_ = false;
};

// "{0:0}:{1:00}" of a number of seconds: minutes and two-digit seconds, hours dropped.
std::string FormatClock(float seconds);

}  // namespace tethered
