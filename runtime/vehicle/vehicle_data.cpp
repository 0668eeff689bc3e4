/*
 * Derives driving figures from a vehicle design: wheel layout, engine pull, peak power, attainable
 * speed and steering limit. The power and attainable speed figures sample the same interpolated
 * engine curve that gives the pull at one speed. Speeds come in as km/h and are divided by 3.6
 * where physics needs m/s.
 */
#include <algorithm>
#include <cmath>

#include "platform/vehicle.h"

namespace tethered {

std::vector<WheelDesign> VehicleDesign::Wheels() const {
  if (!wheels.empty()) return wheels;
  std::vector<WheelDesign> out;
  const float x = trackWidth / 2, z = wheelBase / 2;
  // Generated order is front pair then rear pair, negative x first; wheel indices follow it.
  for (int front = 1; front >= 0; --front)
    for (int side = -1; side <= 1; side += 2) {
      WheelDesign w;
      w.position = {side * x, wheelHeight, front ? z : -z};
      w.radius = wheelRadius;
      w.steered = front;
      w.driven = frontWheelDrive ? front : !front;
      w.braked = true;
      out.push_back(w);
    }
  return out;
}

float VehicleDesign::EngineForceAt(float speedKmh) const {
  float s = std::fabs(speedKmh);
  if (engineCurve.empty() || s >= topSpeedKmh) return 0;
  if (s <= engineCurve.front().speedKmh) return engineCurve.front().force;
  // Expects the curve in ascending speed. Between 4000 at 0 km/h and 2000 at 50, a speed of 25
  // gives 3000; past the last point its force holds until top speed cuts it to zero.
  for (size_t i = 1; i < engineCurve.size(); ++i) {
    const auto& a = engineCurve[i - 1];
    const auto& b = engineCurve[i];
    if (s <= b.speedKmh) {
      float t = b.speedKmh > a.speedKmh ? (s - a.speedKmh) / (b.speedKmh - a.speedKmh) : 1;
      return a.force + (b.force - a.force) * t;
    }
  }
  return engineCurve.back().force;
}

float VehicleDesign::PeakPowerWatts() const {
  float best = 0;
  for (float kmh = 0; kmh < topSpeedKmh; kmh += 0.5f)
    best = std::max(best, EngineForceAt(kmh) * kmh / 3.6f);
  return best;
}

float VehicleDesign::ReachableTopSpeedKmh() const {
  // Flat road, full gas: the first speed at which the pull no longer beats rolling and air.
  for (float kmh = 0; kmh < topSpeedKmh; kmh += 0.25f) {
    const float v = kmh / 3.6f;
    if (EngineForceAt(kmh) <= rollingResistance + dragCoefficient * v * v) return kmh;
  }
  return topSpeedKmh;
}

float VehicleDesign::SteerLimitAt(float speedKmh) const {
  // A narrowing speed of zero or less applies the high-speed angle throughout. With 35 and 10
  // degrees narrowing over 100 km/h, 40 km/h gives 25.
  float t = steerNarrowSpeedKmh > 0
                ? std::clamp(std::fabs(speedKmh) / steerNarrowSpeedKmh, 0.f, 1.f)
                : 1.f;
  return steerAngleLowSpeed + (steerAngleHighSpeed - steerAngleLowSpeed) * t;
}

}  // namespace tethered
