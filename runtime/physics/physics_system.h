#pragma once
// The Bullet world behind platform/physics.h. Internal to runtime/: it includes Bullet.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace tethered::physics {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

enum class ObjectKind { Body = 1, Static = 2, Trigger = 3 };

// Closest-hit ray that tests plain boxes exactly: Bullet's convex ray cast drifts by centimetres
// on long thin boxes such as road pieces, which makes wheels lose the road. Other shapes go to
// Bullet. Subclasses say which objects count.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
  virtual bool Accept(const btCollisionObject* o) const = 0;
  bool needsCollision(btBroadphaseProxy* proxy) const override;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override;
  int child = -1;  // compound child or triangle of the hit, -1 when none
};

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

// Pre-step hooks see each fixed step before Bullet runs it; vehicles drive from there.
class StepClient {
 public:
  virtual ~StepClient() = default;
  virtual void PreStep(double dt) = 0;
  virtual void BodyRemoved(const Rigidbody&) {}
  virtual void WorldGone() = 0;  // the world is being destroyed: drop Bullet objects untouched
};

class PhysicsSystem : public EngineSystem {
 public:
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;
  static PhysicsSystem& Of(Engine& engine) { return engine.EnsureSystem<PhysicsSystem>(); }

  void FixedStep(Engine& engine, double dt) override;
  void BeforeSceneUnload(Engine& engine) override;

  // Registration from the components.
  void Add(Rigidbody& rb);
  void Remove(Rigidbody& rb);
  void Add(Collider& c);
  void Remove(Collider& c);
  void Add(Joint& j);
  void Remove(Joint& j);

  // Builds whatever registrations are pending, so queries and body reads see them.
  void Sync();
  // One fixed step, as FixedStep takes them.
  void StepOnce();

  btDiscreteDynamicsWorld& world() { return *world_; }
  btRigidBody* BodyOf(const Rigidbody& rb);
  int GenerationOf(const Rigidbody& rb) const;
  BodyEntry* EntryOf(const btCollisionObject* o) const;
  ColliderEntry* ColliderOf(const btCollisionObject* o, int childIndex) const;

  // Layer filter shared by the broadphase, queries and wheel rays.
  bool LayersCollide(int a, int b) const { return (layerMask_[a & 31] >> (b & 31)) & 1u; }
  void IgnoreLayerCollision(int a, int b, bool ignore);
  int LayerOf(const btCollisionObject* o) const;
  bool QueryAccepts(const btCollisionObject* o, const RaycastQuery& q) const;

  bool Raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit* hit, const RaycastQuery& q);
  bool SphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance, RaycastHit* hit,
                  const RaycastQuery& q);

  void AddStepClient(StepClient* c);
  void RemoveStepClient(StepClient* c);

  int BrokenJointCount() const { return brokenJoints_; }
  int AddJointBreakListener(std::function<void(const JointBreak&)> fn);
  void RemoveJointBreakListener(int id);
  uint64_t StepCount() const { return stepCount_; }
  Engine& engine() { return engine_; }

  // Writes the velocities a component set before its body existed.
  void ApplyPending(BodyEntry& e);
  void Rebuild(BodyEntry& e);  // remove and re-add with the component's current settings

 private:
  struct PairState {
    uint64_t lastSeen;
  };
  struct ContactEvent {
    bool trigger;
    Ref<Collider> a, b;
    Vec3 point, normalOnB, relVel;  // relVel: b minus a
  };
  struct BreakEvent {
    Ref<Joint> joint;
    float impulse;
  };

  void ResolveAttachments();
  void BuildBody(BodyEntry& e);
  void DestroyBody(BodyEntry& e);
  void BuildColliderObject(ColliderEntry& c);
  void DestroyColliderObject(ColliderEntry& c);
  void DetachCollider(ColliderEntry& c);
  void BuildJoint(JointEntry& j);
  void DestroyJoint(JointEntry& j);
  std::unique_ptr<btCollisionShape> MakeShape(ColliderEntry& c, const Rigidbody* owner);
  btTransform ObjectTransform(const GameObject& o) const;
  void TeleportMovedBodies();
  void FollowStatics();
  void WriteBack();
  void MoveRiders(BodyEntry& e);
  void CheckJoints();
  void ScanContacts();
  void Deliver();
  void Sweep();
  void DeliverTo(GameObject* target, const std::function<void(Component&)>& call);

  Engine& engine_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;

  std::vector<std::unique_ptr<BodyEntry>> bodies_;  // registration order
  std::vector<std::unique_ptr<ColliderEntry>> colliders_;
  std::vector<std::unique_ptr<JointEntry>> joints_;
  std::vector<BodyEntry*> writeOrder_;  // parents before children
  bool attachDirty_ = false;
  bool needsSync_ = false;
  bool orderDirty_ = false;
  bool sweepNeeded_ = false;
  uint64_t nextSerial_ = 1;
  uint32_t layerMask_[32];

  uint64_t stepCount_ = 0;
  bool stepping_ = false;
  std::unordered_map<uint64_t, PairState> pairs_;  // (serial, serial) -> last step touching
  std::vector<ContactEvent> events_;
  std::vector<BreakEvent> breaks_;
  int brokenJoints_ = 0;
  std::vector<std::pair<int, std::function<void(const JointBreak&)>>> breakListeners_;
  int nextListener_ = 1;
  std::vector<StepClient*> clients_;
};

}  // namespace tethered::physics
