#pragma once
// Tilt steering as the preferences keep it: "tiltSteering" (1 on, 0 off: off until the player
// turns it on) and "tiltSensitivity" (1 to 5, 3 until changed). A store from before tilt has
// neither and reads the defaults; a stored value out of range reads as its default with a warning
// naming the key, and stays stored until the player next changes the setting.
#include <string_view>

#include "platform/engine.h"

namespace tethered {

inline constexpr std::string_view kTiltSteeringKey = "tiltSteering";
inline constexpr std::string_view kTiltSensitivityKey = "tiltSensitivity";
inline constexpr int kLeastTiltSensitivity = 1;
inline constexpr int kMostTiltSensitivity = 5;
inline constexpr int kDefaultTiltSensitivity = 3;

struct TiltPrefs {
  bool on = false;
  int sensitivity = kDefaultTiltSensitivity;
};

TiltPrefs ReadTiltPrefs(Engine& engine);
void StoreTiltSteering(Engine& engine, bool on);
// Kept within 1 to 5.
void StoreTiltSensitivity(Engine& engine, int sensitivity);

// How far the device leans, from its centre, for the wheels to turn all the way: the higher the
// sensitivity, the less lean it takes.
float TiltFullLockDegrees(int sensitivity);

}  // namespace tethered
