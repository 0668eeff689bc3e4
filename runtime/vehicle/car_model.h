#pragma once
// One vehicle's wheels on Bullet's raycast vehicle: turns a VehicleInput into engine force,
// brakes and steering each fixed step. Internal to runtime/.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <memory>

#include "platform/vehicle.h"
#include "runtime/physics/physics_system.h"

namespace tethered::vehicle {

class CarModel {
 public:
  CarModel(physics::PhysicsSystem& physics, Rigidbody& body, const VehicleDesign& design);
  ~CarModel();
  CarModel(const CarModel&) = delete;
  CarModel& operator=(const CarModel&) = delete;

  // The Bullet world is about to go: forget it without touching it.
  void DropWorld() { physics_ = nullptr; }
  bool Uses(const Rigidbody& body) const { return &body == body_; }
  bool BoundTo(const Rigidbody& body, int generation) const {
    return &body == body_ && generation == generation_;
  }

  void Step(const VehicleInput& input, double dt);
  void Reset();

  float ForwardSpeed() const;  // m/s along the chassis forward axis, signed
  Vec3 Forward() const;
  int WheelCount() const { return vehicle_->getNumWheels(); }
  bool WheelGrounded(int i) const;
  Vec3 WheelPosition(int i) const;
  float SteerAngle() const { return steer_; }  // radians, + right
  btRigidBody& chassis() { return *chassis_; }

 private:
  struct Raycaster;
  physics::PhysicsSystem* physics_;
  Rigidbody* body_;
  btRigidBody* chassis_;
  int generation_;
  VehicleDesign design_;
  std::vector<WheelDesign> wheels_;
  std::unique_ptr<Raycaster> raycaster_;
  std::unique_ptr<btRaycastVehicle> vehicle_;
  btTransform com_;
  float steer_ = 0;
};

}  // namespace tethered::vehicle
