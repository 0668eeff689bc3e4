#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/log.h"
#include "platform/tilt.h"

namespace tethered {

float ScreenLeanDegrees(Vec3 up, int screenTurn) {
  const float g = up.Length();
  if (!std::isfinite(g) || g < 1e-3f) return 0;
  // The device's axes in the picture's: turned as the device was, in steps of a quarter turn.
  float x = up.x;
  switch (((screenTurn % 360) + 360) % 360 / 90) {
    case 1:
      x = -up.y;
      break;
    case 2:
      x = -up.x;
      break;
    case 3:
      x = up.y;
      break;
    default:
      break;
  }
  // The right side down tips what holds the device up towards the picture's left.
  return std::asin(std::clamp(-x / g, -1.f, 1.f)) * kRadToDeg;
}

void TiltSensor::SetPresent(bool present, std::string unavailable) {
  present_ = present;
  unavailable_ = present               ? std::string{}
                 : unavailable.empty() ? std::string("No tilt sensor on this device")
                                       : std::move(unavailable);
}

void TiltSensor::Feed(Vec3 up, int screenTurn) {
  lean_ = ScreenLeanDegrees(up, screenTurn);
  // The first says the sensor is read at all, and which way round.
  if (readings_++ == 0) {
    char line[96];
    std::snprintf(line, sizeof line, "tilt: first reading, the screen leaning %.1f degrees", lean_);
    engine_.Get<Log>().Info(line);
  }
}

}  // namespace tethered
