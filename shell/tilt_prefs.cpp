#include "shell/tilt_prefs.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"

namespace tethered {

namespace {

// Degrees of lean for full lock at each sensitivity, 1 to 5: a phone is comfortably turned about
// 20 to 30 degrees either way while the screen stays readable.
constexpr std::array<float, 5> kFullLock = {40, 30, 22, 16, 12};

// The stored int, or the default with a warning when it is stored but not one the game writes.
int Read(Engine& engine, std::string_view key, int lo, int hi, int fallback) {
  Prefs& prefs = engine.Get<Prefs>();
  if (!prefs.HasKey(key)) return fallback;
  const int v = prefs.GetInt(key);
  if (v >= lo && v <= hi) return v;
  engine.Get<Log>().Warning("prefs: key \"" + std::string(key) + "\" reads " + std::to_string(v) +
                            ", not " + std::to_string(lo) + " to " + std::to_string(hi) +
                            "; using " + std::to_string(fallback) +
                            " until the setting is changed");
  return fallback;
}

}  // namespace

TiltPrefs ReadTiltPrefs(Engine& engine) {
  TiltPrefs t;
  t.on = Read(engine, kTiltSteeringKey, 0, 1, 0) == 1;
  t.sensitivity = Read(engine, kTiltSensitivityKey, kLeastTiltSensitivity, kMostTiltSensitivity,
                       kDefaultTiltSensitivity);
  return t;
}

void StoreTiltSteering(Engine& engine, bool on) {
  engine.Get<Prefs>().SetInt(kTiltSteeringKey, on ? 1 : 0);
}

void StoreTiltSensitivity(Engine& engine, int sensitivity) {
  engine.Get<Prefs>().SetInt(kTiltSensitivityKey,
                             std::clamp(sensitivity, kLeastTiltSensitivity, kMostTiltSensitivity));
}

float TiltFullLockDegrees(int sensitivity) {
  const int s = std::clamp(sensitivity, kLeastTiltSensitivity, kMostTiltSensitivity);
  return kFullLock[static_cast<size_t>(s - kLeastTiltSensitivity)];
}

}  // namespace tethered
