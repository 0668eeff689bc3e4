/*
 * Simulates a car with Bullet's raycast vehicle, whose wheels are rays cast from the chassis
 * rather than bodies of their own. The constructor builds the wheels from the design and registers
 * the vehicle with the physics world, which works out suspension and tyre forces as it steps. Step
 * turns driver input into steering, engine force and brakes for the wheels, then adds resistance
 * to the chassis. The steering angle carries over from step to step until Reset clears it.
 */
#include "runtime/vehicle/car_model.h"

#include <algorithm>
#include <cmath>

namespace tethered::vehicle {

using physics::FromBt;
using physics::ToBt;

// Wheel rays see what the chassis would collide with, never the chassis itself or triggers.
struct CarModel::Raycaster : btVehicleRaycaster {
  Raycaster(physics::PhysicsSystem& s, btRigidBody& own) : sys(s), self(own) {}

  struct Callback : physics::ClosestRay {
    Callback(const btVector3& from, const btVector3& to, Raycaster& r)
        : ClosestRay(from, to), owner(r) {}
    bool Accept(const btCollisionObject* o) const override {
      if (o == &owner.self || !o->hasContactResponse()) return false;
      const physics::BodyEntry* mine = owner.sys.EntryOf(&owner.self);
      // Any object filed under the chassis's own entry counts as the car too, so a wheel cannot
      // rest on it.
      if (mine && owner.sys.EntryOf(o) == mine) return false;
      return owner.sys.LayersCollide(owner.sys.LayerOf(&owner.self), owner.sys.LayerOf(o));
    }
    Raycaster& owner;
  };

  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    Callback cb(from, to, *this);
    sys.world().rayTest(from, to, cb);
    // Null tells Bullet that the wheel hangs free.
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
  }

  physics::PhysicsSystem& sys;
  btRigidBody& self;
};

CarModel::CarModel(physics::PhysicsSystem& physics, Rigidbody& body, const VehicleDesign& design)
    : physics_(&physics),
      body_(&body),
      chassis_(physics.BodyOf(body)),
      generation_(physics.GenerationOf(body)),
      design_(design),
      wheels_(design.Wheels()) {
  Vec3 com = body.CenterOfMass().Scale(body.transform().LossyScale());
  raycaster_ = std::make_unique<Raycaster>(physics, *chassis_);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = design.suspensionStiffness;
  tuning.m_suspensionCompression = design.dampingCompression;
  tuning.m_suspensionDamping = design.dampingRelaxation;
  tuning.m_maxSuspensionTravelCm = design.suspensionTravel * 100;
  tuning.m_frictionSlip = design.grip;
  tuning.m_maxSuspensionForce = design.maxSuspensionForce;
  vehicle_ = std::make_unique<btRaycastVehicle>(tuning, chassis_, raycaster_.get());
  vehicle_->setCoordinateSystem(0, 1, 2);
  // Up crossed with this axle gives +Z, the axis Forward() reads, so positive engine force drives
  // the car ahead.
  const btVector3 down(0, -1, 0), axle(-1, 0, 0);
  for (const WheelDesign& w : wheels_) {
    // Bullet measures from the centre of mass, hence the subtraction. The ray starts one rest
    // length above the wheel: with wheel height 0.4, rest length 0.3 and centre of mass 0.5 it
    // starts at 0.2, and the wheel at rest length hangs at -0.1, which is 0.4 again.
    Vec3 connection = w.position + Vec3{0, design.suspensionRestLength, 0} - com;
    btWheelInfo& info = vehicle_->addWheel(
        ToBt(connection), down, axle, design.suspensionRestLength, w.radius, tuning, w.steered);
    info.m_rollInfluence = design.rollInfluence;
  }
  // A chassis that fell asleep at rest would not respond to the engine.
  chassis_->setActivationState(DISABLE_DEACTIVATION);
  physics.world().addAction(vehicle_.get());
  Reset();
}

CarModel::~CarModel() {
  // The world holds a bare pointer to the vehicle, so it must let go before the vehicle is freed.
  if (physics_) physics_->world().removeAction(vehicle_.get());
}

// Clears steering, forces and wheel spin but leaves the chassis's pose and velocity alone.
void CarModel::Reset() {
  steer_ = 0;
  vehicle_->resetSuspension();
  for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
    vehicle_->setSteeringValue(0, i);
    vehicle_->applyEngineForce(0, i);
    vehicle_->setBrake(0, i);
    btWheelInfo& w = vehicle_->getWheelInfo(i);
    w.m_deltaRotation = 0;
    w.m_rotation = 0;
    vehicle_->updateWheelTransform(i, false);
  }
}

Vec3 CarModel::Forward() const {
  return FromBt(chassis_->getWorldTransform().getBasis().getColumn(2));
}

float CarModel::ForwardSpeed() const {
  return FromBt(chassis_->getLinearVelocity()).Dot(Forward());
}

bool CarModel::WheelGrounded(int i) const {
  return i >= 0 && i < WheelCount() && vehicle_->getWheelInfo(i).m_raycastInfo.m_isInContact;
}

Vec3 CarModel::WheelPosition(int i) const {
  if (i < 0 || i >= WheelCount()) return {};
  return FromBt(vehicle_->getWheelInfo(i).m_worldTransform.getOrigin());
}

void CarModel::Step(const VehicleInput& in, double dtd) {
  const float dt = static_cast<float>(dtd);
  const float v = ForwardSpeed();
  const float kmh = std::fabs(v) * 3.6f;
  const float gas = std::clamp(in.gas, 0.0f, 1.0f);
  const float brake = std::clamp(in.brake, 0.0f, 1.0f);

  // Steering eases towards its target, whose limit narrows as speed grows.
  float target = std::clamp(in.steer, -1.0f, 1.0f) * design_.SteerLimitAt(kmh) * kDegToRad;
  // Largest change in this step: 90 degrees per second at a dt of 0.02 allows 1.8 degrees.
  float rate = design_.steerRate * kDegToRad * dt;
  steer_ += std::clamp(target - steer_, -rate, rate);

  float force = 0;
  if (in.gear == Gear::Forward) {
    // The limit only cuts the engine, so a slope can still carry the car past it. Speed is signed
    // here: a car rolling backwards still gets drive.
    if (v * 3.6f < design_.topSpeedKmh) force = gas * design_.EngineForceAt(kmh);
  } else if (in.gear == Gear::Reverse) {
    if (-v * 3.6f < design_.reverseTopSpeedKmh)
      force = -gas * design_.EngineForceAt(kmh) * design_.reverseForceScale;
  }
  if (brake > 0.01f) force = 0;  // the brake pedal wins

  int driven = 0, braked = 0;
  for (const auto& w : wheels_) {
    driven += w.driven;
    braked += w.braked;
  }
  // Brakes in Bullet are impulses per step and act only on wheels without engine force.
  float brakeImpulse = braked ? brake * design_.brakeForce * dt / braked : 0;
  // A fifth of full braking holds the car: brakeForce 3000, dt 0.02 and four braked wheels give 3
  // per wheel.
  if (force == 0 && brake <= 0.01f && std::fabs(v) < 0.3f)  // parked: do not creep
    brakeImpulse = braked ? 0.2f * design_.brakeForce * dt / braked : 0;
  for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
    const WheelDesign& w = wheels_[i];
    vehicle_->setSteeringValue(w.steered ? steer_ : 0, i);
    // The force is shared equally, so 4000 over four driven wheels is 1000 each; with none driven
    // it stays zero.
    float f = (w.driven && driven) ? force / driven : 0;
    vehicle_->applyEngineForce(f, i);
    vehicle_->setBrake(f == 0 && w.braked ? brakeImpulse : 0, i);
  }

  // Air drag, and rolling resistance along the heading, faded in so it never reverses a stop.
  btVector3 vel = chassis_->getLinearVelocity();
  float speed = vel.length();
  // Drag grows with the square of speed: coefficient 0.4 at 20 m/s gives 160.
  if (speed > 1e-3f) chassis_->applyCentralForce(-vel * (design_.dragCoefficient * speed));
  bool grounded = false;
  for (int i = 0; i < vehicle_->getNumWheels(); ++i) grounded |= WheelGrounded(i);
  if (grounded && std::fabs(v) > 1e-3f) {
    // Full resistance from 0.5 m/s up, half of it at 0.25.
    float fade = std::min(std::fabs(v) / 0.5f, 1.0f);
    chassis_->applyCentralForce(ToBt(Forward() * (v > 0 ? -1.f : 1.f)) *
                                (design_.rollingResistance * fade));
  }
}

}  // namespace tethered::vehicle
