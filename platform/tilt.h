#pragma once
// The device's tilt as the game sees it: whether it has an accelerometer, and how the screen
// leans. The window fills it from SDL's sensors and the browser from the page's device
// orientation; headless there is none unless a test feeds readings.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/math.h"

namespace tethered {

// How a player turns the device to steer, from one reading: how far the screen's horizontal
// leans from level, in degrees, > 0 with the screen's right side down. `up` is what holds the
// device up against gravity (an accelerometer at rest), in the device's own axes as held in its
// natural orientation (x right, y up, z out of the screen); `screenTurn` is how far the device is
// turned counter-clockwise from that orientation for the picture it shows to stand upright, in
// degrees (0, 90, 180 or 270: a phone's two landscapes are 90, its right side up, and 270), so
// turning the phone round never turns the steering round. Leaning
// the device back or forward changes nothing. 0 when the reading holds no direction.
float ScreenLeanDegrees(Vec3 up, int screenTurn);

class TiltSensor : public EngineSystem {
 public:
  explicit TiltSensor(Engine& engine) : engine_(engine) {}
  static TiltSensor& Of(Engine& engine) { return engine.Get<TiltSensor>(); }

  // The device has an accelerometer the game can read.
  bool Present() const { return present_; }
  // Why tilt cannot be used, when it cannot: no sensor, or the browser refused the motion.
  const std::string& Unavailable() const { return unavailable_; }
  // The latest reading's lean (ScreenLeanDegrees); 0 before the first.
  float Lean() const { return lean_; }
  // Readings taken so far: a reader sees whether a new one came.
  uint64_t Readings() const { return readings_; }

  // Tilt steering was turned on or off: a browser that asks the player before it gives the
  // device's motion asks when it is turned on.
  void Want(bool on) {
    if (want_) want_(on);
  }

  // The window's side (and tests').
  void SetPresent(bool present, std::string unavailable = {});
  void Feed(Vec3 up, int screenTurn);
  void SetWantMeans(std::function<void(bool on)> means) { want_ = std::move(means); }

 private:
  Engine& engine_;
  bool present_ = false;
  std::string unavailable_ = "No tilt sensor on this device";
  float lean_ = 0;
  uint64_t readings_ = 0;
  std::function<void(bool)> want_;
};

}  // namespace tethered
