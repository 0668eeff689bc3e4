#include "app/tilt_steering.h"

#include <algorithm>
#include <cmath>

#include "level/game_manager.h"
#include "platform/tilt.h"
#include "platform/vehicle.h"
#include "shell/tilt_prefs.h"

namespace tethered::app {

float TiltSteering::Update(Engine& engine) {
  TiltSensor& sensor = TiltSensor::Of(engine);
  if (sensor.Present() && sensor.Readings() != readings_) {
    readings_ = sensor.Readings();
    const float lean = sensor.Lean();
    const double dt = engine.time().unscaledDeltaTime;
    const float k = static_cast<float>(1 - std::exp(-std::max(dt, 0.0) / kSmoothingSeconds));
    smoothed_ = smoothed_ ? *smoothed_ + (lean - *smoothed_) * k : lean;
  } else if (!sensor.Present()) {
    smoothed_.reset();
  }

  const bool driving = GameManager::_instance.get() && VehicleSystem::Of(engine).PlayerMayDrive() &&
                       engine.time().timeScale > 0;
  if (driving && !driving_) {
    // Driving begins or goes on after a stop: the setting as it stands, and a new centre.
    const TiltPrefs prefs = ReadTiltPrefs(engine);
    on_ = prefs.on;
    fullLock_ = TiltFullLockDegrees(prefs.sensitivity);
    centre_.reset();
    // A browser that forgot its leave on a reload asks again.
    if (on_ && sensor.Present()) sensor.Want(true);
  }
  driving_ = driving;
  steering_ = false;
  if (!driving || !on_ || !smoothed_) return 0;
  if (!centre_) centre_ = smoothed_;  // the first reading when none had come yet
  steering_ = true;
  const float off = *smoothed_ - *centre_;
  const float past = std::fabs(off) - kDeadZoneDegrees;
  if (past <= 0) return 0;
  return std::copysign(std::min(past / std::max(fullLock_ - kDeadZoneDegrees, 1.f), 1.f), off);
}

}  // namespace tethered::app
