#pragma once
// Rigid bodies, colliders, trigger volumes, contacts and joints that break.
//
// The world steps in fixed 1/60 s steps of scaled time (at most kMaxStepsPerFrame per frame,
// so time scale 0 freezes it). Collision-enter and trigger-enter reach the components of both
// objects after each step, never from inside the solver. A body follows its scene object: when
// game code sets the object's placement the body is moved there (keeping its velocity);
// otherwise the body writes its placement into the object after every step.
//
// Colliders on a body's object or on its descendants (down to the next body) form that body's
// shape; colliders with no body above them are static. Fields marked "read on enable" take
// effect when the component enters the world: disable and enable it to apply a change.
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/object.h"
#include "platform/time.h"

namespace tethered {

class Rigidbody;
class Joint;
namespace physics {
class PhysicsSystem;
struct BodyEntry;
struct ColliderEntry;
struct JointEntry;
}  // namespace physics

inline constexpr int kLayerCount = 32;  // GameObject::Layer() is 0..31
inline constexpr uint32_t kAllLayers = 0xffffffffu;
inline constexpr uint32_t LayerBit(int layer) { return 1u << (layer & 31); }

// What a collision-enter moment tells a component about the other side.
struct Collision {
  GameObject* gameObject = nullptr;  // the other collider's object
  Collider* collider = nullptr;      // the other collider
  Rigidbody* rigidbody = nullptr;    // the other body, null for a static collider
  Vec3 point;                        // a contact point, world space
  Vec3 normal;                       // from the other collider towards this one
  Vec3 relativeVelocity;             // other's velocity minus this one's at first touch
};

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  GameObject* gameObject() const;  // the collider's object
};

struct RaycastQuery {
  uint32_t layerMask = kAllLayers;
  bool hitTriggers = false;
  bool staticOnly = false;  // only colliders without a body (the course)
  const Rigidbody* ignore = nullptr;
};

// A joint that has just broken, handed to break listeners after the step.
struct JointBreak {
  GameObject* gameObject = nullptr;  // the joint's object
  Joint* joint = nullptr;            // about to be destroyed
  float impulse = 0;                 // the step impulse that broke it, N*s
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// World-wide settings and queries. Every call creates the world if it does not exist yet.
class Physics {
 public:
  static constexpr double kFixedStep = Time::kFixedStep;
  static constexpr int kMaxStepsPerFrame = Time::kMaxFixedStepsPerFrame;

  static void SetGravity(Engine& engine, Vec3 gravity);
  static Vec3 Gravity(Engine& engine);
  // Pairs of layers that never touch (both ways); set before the objects are built.
  static void IgnoreLayerCollision(Engine& engine, int a, int b, bool ignore = true);
  static bool LayersCollide(Engine& engine, int a, int b);
  // Solver iterations per step; chains need many to stay stiff.
  static void SetSolverIterations(Engine& engine, int iterations);

  static bool Raycast(Engine& engine, Vec3 origin, Vec3 direction, float maxDistance,
                      RaycastHit* hit = nullptr, const RaycastQuery& query = {});
  static bool SphereCast(Engine& engine, Vec3 origin, float radius, Vec3 direction,
                         float maxDistance, RaycastHit* hit = nullptr,
                         const RaycastQuery& query = {});

  // Joints broken since the world was created, and a listener for each break.
  static int BrokenJointCount(Engine& engine);
  static int AddJointBreakListener(Engine& engine, std::function<void(const JointBreak&)> fn);
  static void RemoveJointBreakListener(Engine& engine, int id);

  static uint64_t StepCount(Engine& engine);  // fixed steps taken so far
};

class Rigidbody : public Component {
 public:
  ~Rigidbody() override;

  float Mass() const { return mass_; }
  void SetMass(float kg);
  Vec3 Velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 AngularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(Vec3 w);
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  bool IsKinematic() const { return isKinematic_; }
  // A kinematic body is moved only through its object's placement and pushes others.
  void SetKinematic(bool on);
  float Drag() const { return drag_; }
  void SetDrag(float linearDamping);  // 0..1 per second, Bullet's damping
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float angularDamping);
  // Centre of mass in the object's local space; read on enable.
  Vec3 CenterOfMass() const { return centerOfMass_; }
  void SetCenterOfMass(Vec3 local);
  // Never sleeps when off (vehicles).
  void SetSleepingAllowed(bool allowed);

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  Vec3 WorldCenterOfMass() const;
  Vec3 PointVelocity(Vec3 worldPoint) const;
  bool InWorld() const;  // built and stepping

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }

 private:
  friend class physics::PhysicsSystem;
  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool sleepingAllowed_ = true;
  Vec3 centerOfMass_{};
  Vec3 pendingVelocity_{};
  Vec3 pendingAngularVelocity_{};
  physics::PhysicsSystem* system_ = nullptr;
  physics::BodyEntry* entry_ = nullptr;
};

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;  // read on enable; reports overlaps, never pushes
  Vec3 center{};           // offset in the object's local space; read on enable
  float friction = 0.8f;   // read on enable
  float restitution = 0;   // read on enable

  // The body this collider belongs to, or null when it is static (or not in the world).
  Rigidbody* AttachedRigidbody() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }

 private:
  friend class physics::PhysicsSystem;
  physics::PhysicsSystem* system_ = nullptr;
  physics::ColliderEntry* entry_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};  // full extents, object space (scaled by the object's scale)
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;   // end to end, caps included
  int direction = 1;  // axis of the capsule: 0 x, 1 y, 2 z
};

class ConvexHullCollider : public Collider {
 public:
  std::vector<Vec3> points;  // object space
};

// Static triangle mesh (roads, terrain). On a body it is skipped with a warning.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;     // object space
  std::vector<uint32_t> indices;  // three per triangle
};

// Holds this object's body to `connectedBody` (or to the world when empty) at the anchor.
// Linear axes are locked; each angular axis is limited to [lower, upper] degrees about the
// joint frame (x = `axis`, twist), free when lower > upper. The joint breaks when one step's
// impulse on any axis reaches breakForce × step; it is then removed and the component destroyed.
class Joint : public Component {
 public:
  ~Joint() override;

  Ref<Rigidbody> connectedBody;
  Vec3 anchor{};           // in this object's local space
  Vec3 connectedAnchor{};  // in the connected body's local space (world when none)
  bool autoConfigureConnectedAnchor = true;  // take connectedAnchor from the current placement
  Vec3 axis{1, 0, 0};                        // twist axis, this object's local space
  Vec3 angularLowerLimit{-17, -34, -34};     // degrees: twist, swing, swing
  Vec3 angularUpperLimit{17, 34, 34};
  float breakForce = std::numeric_limits<float>::infinity();  // newtons
  bool enableCollision = false;                               // between the two joined bodies

  bool Broken() const { return broken_; }
  bool InWorld() const;
  // Newtons the joint carried in the last step along its most loaded linear axis: the measure
  // breakForce is held against. 0 while it is not in the world.
  float CurrentForce() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }

 private:
  friend class physics::PhysicsSystem;
  bool broken_ = false;
  physics::PhysicsSystem* system_ = nullptr;
  physics::JointEntry* entry_ = nullptr;
};

}  // namespace tethered
