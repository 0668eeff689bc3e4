#pragma once
// What the physics system keeps for each body, collider and joint beside the component, and the
// conversions to and from Bullet's types. Internal to runtime/: it includes Bullet.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics.h"

namespace tethered::physics {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

enum class ObjectKind { Body = 1, Static = 2, Trigger = 3 };

struct ColliderEntry;

struct BodyEntry {
  Rigidbody* component = nullptr;
  GameObject* object = nullptr;
  uint64_t serial = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> shape;
  std::vector<ColliderEntry*> parts;             // compound children, in order
  std::vector<ColliderEntry*> triggers;          // trigger volumes riding on this body
  btTransform com = btTransform::getIdentity();  // object frame to body frame
  uint64_t writtenVersion = ~0ull;  // the object's WorldVersion right after our last write
  int depth = 0;
  int generation = 0;  // bumps whenever `body` is rebuilt, so attachments rebind
  btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0}, preCom{0, 0, 0};  // at the step's start
  bool shapeDirty = true;
  bool removed = false;
};

struct ColliderEntry {
  Collider* component = nullptr;
  GameObject* object = nullptr;
  uint64_t serial = 0;
  int layer = 0;
  bool trigger = false;
  BodyEntry* body = nullptr;  // the body it belongs to (part or rider)
  bool resolved = false;      // attachment decided
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  std::unique_ptr<btCollisionObject> object3d;     // own object: static collider or trigger
  btTransform local = btTransform::getIdentity();  // in the body frame (parts, riders) or object
  uint64_t writtenVersion = ~0ull;
  bool removed = false;
};

struct JointEntry {
  Joint* component = nullptr;
  uint64_t serial = 0;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  BodyEntry* a = nullptr;
  BodyEntry* b = nullptr;
  int genA = -1, genB = -1;
  bool framed = false;
  btTransform frameA, frameB;  // in the body frames, fixed at first creation
  uint64_t createdStep = 0;
  bool armed = false;  // the real break threshold is in force
  bool removed = false;
  // Bullet's solver sums what each row applied in the last step here; the applied impulse it
  // reports itself is only its last row's.
  btJointFeedback feedback;
};

}  // namespace tethered::physics
