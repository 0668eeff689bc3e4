#pragma once
// Vehicles as data: the wheels, the engine curve and the driving design, given as values (the
// game reads them from its own files).
#include <string>
#include <vector>

#include "platform/math.h"

namespace tethered {

struct WheelDesign {
  Vec3 position;  // wheel centre with the suspension at rest length, object space
  float radius = 0.36f;
  bool steered = false;
  bool driven = true;
  bool braked = true;
};

// Engine pull at a speed; the curve is interpolated between points and is zero at top speed.
struct EnginePoint {
  float speedKmh = 0;
  float force = 0;  // newtons, all driven wheels together
};

struct VehicleDesign {
  std::string name = "default";
  float mass = 1200;                // kg
  Vec3 size{1.8f, 1.1f, 4.2f};      // chassis box, centred on the object
  Vec3 centerOfMass{0, -0.35f, 0};  // object space; low keeps it on its wheels
  std::vector<WheelDesign> wheels;  // empty: four wheels from the layout below
  float wheelBase = 2.6f;           // front to rear axle
  float trackWidth = 1.6f;          // left to right wheel centres
  float wheelRadius = 0.36f;
  float wheelHeight = -0.45f;    // wheel centres below the object's origin at rest
  bool frontWheelDrive = false;  // layout: rear drive unless set; all four brake

  std::vector<EnginePoint> engineCurve{{0, 3800}, {50, 3400}, {100, 2600}, {160, 1400}};
  float topSpeedKmh = 150;
  float reverseTopSpeedKmh = 25;
  float reverseForceScale = 0.6f;  // share of the forward pull in reverse
  float brakeForce = 9000;         // newtons, all braked wheels together at full brake
  float rollingResistance = 250;   // newtons when coasting
  float dragCoefficient = 0.45f;   // newtons per (m/s)^2

  float steerAngleLowSpeed = 32;  // degrees at standstill
  float steerAngleHighSpeed = 7;  // degrees from steerNarrowSpeedKmh on
  float steerNarrowSpeedKmh = 110;
  float steerRate = 140;  // degrees per second the wheels turn

  float suspensionRestLength = 0.3f;  // metres
  float suspensionTravel = 0.2f;      // metres either way from rest
  float suspensionStiffness = 30;     // per unit of chassis mass
  float dampingCompression = 3.2f;
  float dampingRelaxation = 4.4f;
  float maxSuspensionForce = 60000;  // newtons per wheel

  float grip = 2.2f;            // tyre friction slip: higher holds more sideways
  float rollInfluence = 0.08f;  // 0 never rolls over, 1 rolls like a real body

  static VehicleDesign Default() { return {}; }
  // The wheels this vehicle uses: `wheels`, or four from the layout fields.
  std::vector<WheelDesign> Wheels() const;
  float EngineForceAt(float speedKmh) const;  // forward pull at full gas
  float PeakPowerWatts() const;               // the most of pull times speed on the curve
  float ReachableTopSpeedKmh() const;         // on the flat, where pull meets resistance
  float SteerLimitAt(float speedKmh) const;   // degrees
};

// Older names of the design types, while callers move over.
using VehicleSpec = VehicleDesign;
using WheelSpec = WheelDesign;

}  // namespace tethered
