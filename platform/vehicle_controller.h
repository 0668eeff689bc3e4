#pragma once
// A vehicle on a body: the raycast drive of a design, driven by the controls or by a computer
// driver.
//
// Axes: a vehicle's object faces +Z (Transform::Forward), +X is its right, +Y up. Steering
// inputs are -1 (full left) to 1 (full right). Vehicles step with the physics world, so the
// same inputs give the same drive.
#include <memory>

#include "platform/object.h"
#include "platform/vehicle_design.h"
#include "platform/vehicle_system.h"

namespace tethered {

namespace vehicle {
class CarModel;
}  // namespace vehicle

// A vehicle: needs a Rigidbody on the same object (SetupVehicleBody adds one). Without a
// computer driver it is driven by the driving controls of its VehicleSystem.
class VehicleController : public Component {
 public:
  VehicleController();
  ~VehicleController() override;

  VehicleDesign design;        // read when the vehicle enters the world
  bool controlEnabled = true;  // off: no gas, brake or steering reach the wheels
  // Seconds a held on/off brake (a key, the on-screen pedal) takes to press fully home; a tap
  // brakes gently, as a foot does. An analog brake is taken as it stands.
  float brakeRiseSeconds = 0.5f;
  // How far the driving controls (keys, on-screen buttons, a stick pushed all the way) turn the
  // wheels, in degrees, from a standstill to `keySteerNarrowKmh` and beyond; never more than the
  // design's own limit.
  float keySteerAngleLowSpeed = 24;
  float keySteerAngleHighSpeed = 10;
  float keySteerNarrowKmh = 40;
  // An analog gas pedal at p drives the car up to p times the design's top speed, its pull
  // fading out over this many km/h below that, and past it brakes at up to analogEngineBrake,
  // so a pedal held still holds a speed.
  float analogGasFadeKmh = 6;
  float analogEngineBrake = 0.12f;

  // Clears everything the drive has built up: steering, wheel state, stuck recovery.
  void RepairNow();
  float CurrentSpeedKmh() const;  // signed: negative when rolling backwards
  // Sets the speed along the vehicle's forward axis, keeping the sideways motion.
  void SetCurrentSpeedKmh(float kmh);

  const VehicleInput& Input() const { return input_; }
  // For drivers other than the player's controls (tests, tools); kept until replaced.
  void SetInput(const VehicleInput& input);
  bool PlayerDriven() const;  // reads the driving controls (no active computer driver)
  bool InWorld() const;       // the wheels are on the body and stepping

  int WheelCount() const;
  bool WheelGrounded(int index) const;
  Vec3 WheelPosition(int index) const;  // world space, for drawing
  float SteerAngle() const;             // degrees, + right

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  friend struct vehicle::SystemImpl;
  friend class VehicleSystem;
  friend class AIDriver;
  VehicleInput input_;
  bool externalInput_ = false;
  VehicleSystem* system_ = nullptr;
  std::unique_ptr<vehicle::CarModel> model_;
};

// Makes `body` a vehicle built from `design`: a Rigidbody, a box collider of its size and a
// VehicleController, unless already there.
VehicleController& SetupVehicleBody(GameObject& body, const VehicleDesign& design);

}  // namespace tethered
