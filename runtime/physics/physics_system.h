#pragma once
// The Bullet world behind platform/physics.h. Internal to runtime/: it includes Bullet. The class
// is defined over five files: the world and its step, bodies, joints, contacts and queries.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "runtime/physics/entries.h"

namespace tethered::physics {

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
  static PhysicsSystem& Of(Engine& engine) { return engine.Get<PhysicsSystem>(); }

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

  // The world and its step (physics_system.cpp).
  void TeleportMovedBodies();
  void FollowStatics();
  void WriteBack();
  void MoveRiders(BodyEntry& e);
  void Deliver();
  void Sweep();
  // Bodies and colliders (bodies.cpp).
  void ResolveAttachments();
  void BuildBody(BodyEntry& e);
  void DestroyBody(BodyEntry& e);
  void BuildColliderObject(ColliderEntry& c);
  void DestroyColliderObject(ColliderEntry& c);
  void DetachCollider(ColliderEntry& c);
  std::unique_ptr<btCollisionShape> MakeShape(ColliderEntry& c, const Rigidbody* owner);
  btTransform ObjectTransform(const GameObject& o) const;
  // Joints (joints.cpp).
  void BuildJoint(JointEntry& j);
  void DestroyJoint(JointEntry& j);
  void CheckJoints();
  void DeliverBreaks(const std::vector<BreakEvent>& breaks);
  // Contacts (contacts.cpp).
  void InstallPairFilter();
  void ScanContacts();
  void DeliverContacts(const std::vector<ContactEvent>& events);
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
