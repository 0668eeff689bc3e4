#pragma once
// Steering by tilting the device, for the analog steering input. The centre is the lean the
// player holds the device at when driving begins: each time the level's driving controls come on
// show with the clock running (the count-down's end, a retry) and each time the clock runs again
// after standing still (the pause page, the game put in the background), since a device put down
// is seldom picked up at the same angle. Around the centre a small dead zone lets a steady hand
// drive straight; beyond it the lean turns the wheels in proportion, all the way at the
// sensitivity's full-lock angle (shell/tilt_prefs.h).
#include <optional>

#include "platform/engine.h"

namespace tethered::app {

class TiltSteering {
 public:
  static constexpr float kDeadZoneDegrees = 2.5f;
  // A hand and a sensor both shake: the lean is smoothed over about this long.
  static constexpr double kSmoothingSeconds = 0.05;

  // Once a frame: the steering from the device's lean, -1 left .. 1 right; 0 while tilt is off,
  // there is no sensor or reading, or no level is being driven.
  float Update(Engine& engine);
  // Tilt steers now: on, with readings, in a level being driven.
  bool Steering() const { return steering_; }
  // The lean taken as straight ahead, degrees; none until driving began with tilt on.
  std::optional<float> Centre() const { return centre_; }

 private:
  bool driving_ = false;
  bool on_ = false;
  float fullLock_ = 22;
  std::optional<float> smoothed_;
  std::optional<float> centre_;
  uint64_t readings_ = 0;
  bool steering_ = false;
};

}  // namespace tethered::app
