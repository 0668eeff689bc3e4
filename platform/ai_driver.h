#pragma once
// The computer driver and the paths it follows.
#include <memory>
#include <vector>

#include "platform/object.h"
#include "platform/vehicle_system.h"

namespace tethered {

class VehicleController;

// Follows a path (the course's centre line) up to maxSpeed, slowing for bends, and finds its
// way back when pushed off. Drives the VehicleController on its object, only while that
// controller has control and the game's aiMayDrive hook agrees; otherwise it holds still.
//
// It steers its front axle onto the path (heading error plus a cross-track term), so it keeps
// to the path through bends instead of cutting them. With `keepClearOf` set it keeps at least
// `clearance` between its body and that body sideways: when the other comes closer it moves
// away from it, up to `sideRoom` off its path, and never steers towards it.
class AIDriver : public Component {
 public:
  AIDriver();
  ~AIDriver() override;

  float maxSpeed = 30;              // km/h
  std::vector<Vec3> path;           // world space; change it through SetPath once driving
  bool loop = false;                // the path is closed
  float cornerAcceleration = 3.0f;  // m/s^2 sideways it allows itself in bends
  float brakeDeceleration = 3.0f;   // m/s^2 it plans with before a bend or the path's end
  float crossTrackGain = 1.5f;      // steering (rad) per m off the path, at 1 m/s
  Ref<GameObject> keepClearOf;      // a body to leave room for (its box, or its vehicle's size)
  float clearance = 0.6f;           // metres kept between the two bodies' sides
  float sideRoom = 0;               // metres it may move off its path to keep that clearance

  void SetPath(std::vector<Vec3> points, bool closed = false);
  float TargetSpeedKmh() const { return targetSpeedKmh_; }
  float DistanceFromPath() const { return crossTrack_; }
  float SideShift() const { return shift_; }  // metres off its path it aims, + right
  bool Driving() const { return driving_; }   // allowed to drive at the last step

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // One fixed step of driving decisions; the vehicle system calls it.
  void DriveStep(VehicleController& car, double dt);

 private:
  friend class VehicleSystem;
  struct Follower;
  std::unique_ptr<Follower> follower_;
  VehicleSystem* system_ = nullptr;
  bool mayDrive_ = true;
  bool driving_ = false;
  float targetSpeedKmh_ = 0;
  float crossTrack_ = 0;
  float stuckTime_ = 0;
  float reverseTime_ = 0;
  float integral_ = 0;
  float shift_ = 0;
};

// A path for computer drivers: its own points, or the world positions of its children in order
// when `points` is empty. On enable it hands the path to every computer driver of the scene.
class DrivePath : public Component {
 public:
  std::vector<Vec3> points;
  bool loop = false;
  std::vector<Vec3> WorldPoints() const;
  void OnEnable() override;
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
