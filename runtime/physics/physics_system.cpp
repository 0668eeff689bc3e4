#include "runtime/physics/physics_system.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tethered::physics {
namespace {

constexpr float kTouchDistance = 0.005f;  // contact points closer than this count as touching
// A pair that stops touching for fewer steps than this is the same contact (manifolds flicker).
constexpr uint64_t kContactGraceSteps = 10;
// Joints hold unbreakably while a freshly built chain settles under gravity.
constexpr uint64_t kJointSettleSteps = 30;
constexpr int kDefaultSolverIterations = 50;
constexpr int kContactPoolSize = 256;  // manifolds and collision algorithms held up front

uint64_t PairKey(uint64_t a, uint64_t b) {
  if (a > b) std::swap(a, b);
  return (a << 32) ^ (b & 0xffffffffull);
}

Vec3 AbsScale(const GameObject& o) {
  Vec3 s = o.transform().LossyScale();
  return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

btMatrix3x3 FrameWithX(const btVector3& xIn) {
  btVector3 x = xIn.length2() > 1e-12f ? xIn.normalized() : btVector3(1, 0, 0);
  btVector3 ref = std::fabs(x.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(0, 0, 1);
  btVector3 z = x.cross(ref).normalized();
  btVector3 y = z.cross(x);
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

bool StaticOrKinematic(const btCollisionObject* o) { return o->isStaticOrKinematicObject(); }

}  // namespace

// Decides which broadphase pairs exist at all: layers, statics among themselves, and the parts
// of one body among themselves.
class LayerFilter : public btOverlapFilterCallback {
 public:
  explicit LayerFilter(const PhysicsSystem& s) : s_(s) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (!a || !b) return false;
    if (a->isStaticObject() && b->isStaticObject()) return false;
    bool trig = !a->hasContactResponse() || !b->hasContactResponse();
    if (!trig && StaticOrKinematic(a) && StaticOrKinematic(b)) return false;
    BodyEntry* ba = s_.EntryOf(a);
    BodyEntry* bb = s_.EntryOf(b);
    if (ba && ba == bb) return false;
    return s_.LayersCollide(s_.LayerOf(a), s_.LayerOf(b));
  }

 private:
  const PhysicsSystem& s_;
};

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(engine) {
  for (auto& m : layerMask_) m = kAllLayers;
  // Bullet's default pools hold 4096 manifolds and algorithms up front (3.5 MB); our worlds
  // have a few dozen touching pairs, and a pool that runs out falls back to the heap.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
  config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                     solver_.get(), config_.get());
  filter_ = std::make_unique<LayerFilter>(*this);
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setGravity(btVector3(0, -9.81f, 0));
  world_->setForceUpdateAllAabbs(false);  // statics move only when we move them
  world_->getSolverInfo().m_numIterations = kDefaultSolverIterations;
}

PhysicsSystem::~PhysicsSystem() {
  for (auto* c : clients_) c->WorldGone();
  clients_.clear();
  for (auto& j : joints_) {
    if (j->constraint) world_->removeConstraint(j->constraint.get());
    j->constraint.reset();
    if (j->component) {
      j->component->entry_ = nullptr;
      j->component->system_ = nullptr;
    }
  }
  for (auto& c : colliders_) {
    if (c->object3d) world_->removeCollisionObject(c->object3d.get());
    c->object3d.reset();
    if (c->component) {
      c->component->entry_ = nullptr;
      c->component->system_ = nullptr;
    }
  }
  for (auto& b : bodies_) {
    if (b->body) world_->removeRigidBody(b->body.get());
    b->body.reset();
    if (b->component) {
      b->component->entry_ = nullptr;
      b->component->system_ = nullptr;
    }
  }
  joints_.clear();
  colliders_.clear();
  bodies_.clear();
  world_.reset();
}

// ---------------------------------------------------------------- registration

void PhysicsSystem::Add(Rigidbody& rb) {
  if (rb.entry_) return;
  auto e = std::make_unique<BodyEntry>();
  e->component = &rb;
  e->object = &rb.gameObject();
  e->serial = nextSerial_++;
  rb.entry_ = e.get();
  bodies_.push_back(std::move(e));
  attachDirty_ = needsSync_ = orderDirty_ = true;
}

void PhysicsSystem::Remove(Rigidbody& rb) {
  BodyEntry* e = rb.entry_;
  if (!e) return;
  DestroyBody(*e);
  for (auto* p : e->parts) p->body = nullptr, p->resolved = false;
  for (auto* t : e->triggers) {
    DestroyColliderObject(*t);
    t->body = nullptr;
    t->resolved = false;
  }
  e->parts.clear();
  e->triggers.clear();
  e->removed = true;
  e->component = nullptr;
  rb.entry_ = nullptr;
  attachDirty_ = needsSync_ = orderDirty_ = sweepNeeded_ = true;
}

void PhysicsSystem::Add(Collider& c) {
  if (c.entry_) return;
  auto e = std::make_unique<ColliderEntry>();
  e->component = &c;
  e->object = &c.gameObject();
  e->serial = nextSerial_++;
  c.entry_ = e.get();
  colliders_.push_back(std::move(e));
  attachDirty_ = needsSync_ = true;
}

void PhysicsSystem::Remove(Collider& c) {
  ColliderEntry* e = c.entry_;
  if (!e) return;
  DetachCollider(*e);
  e->removed = true;
  e->component = nullptr;
  c.entry_ = nullptr;
  attachDirty_ = needsSync_ = sweepNeeded_ = true;
}

void PhysicsSystem::Add(Joint& j) {
  if (j.entry_ || j.broken_) return;
  auto e = std::make_unique<JointEntry>();
  e->component = &j;
  e->serial = nextSerial_++;
  j.entry_ = e.get();
  joints_.push_back(std::move(e));
  needsSync_ = true;
}

void PhysicsSystem::Remove(Joint& j) {
  JointEntry* e = j.entry_;
  if (!e) return;
  DestroyJoint(*e);
  e->removed = true;
  e->component = nullptr;
  j.entry_ = nullptr;
  sweepNeeded_ = true;
}

// ---------------------------------------------------------------- building

btTransform PhysicsSystem::ObjectTransform(const GameObject& o) const {
  const Transform& t = o.transform();
  return btTransform(ToBt(t.Rotation().Normalized()), ToBt(t.Position()));
}

void PhysicsSystem::DetachCollider(ColliderEntry& c) {
  DestroyColliderObject(c);
  if (c.body) {
    auto& v = c.trigger ? c.body->triggers : c.body->parts;
    v.erase(std::remove(v.begin(), v.end(), &c), v.end());
    if (!c.trigger) c.body->shapeDirty = true;
  }
  c.body = nullptr;
  c.resolved = false;
}

void PhysicsSystem::ResolveAttachments() {
  attachDirty_ = false;
  for (auto& up : colliders_) {
    ColliderEntry& c = *up;
    if (c.removed) continue;
    BodyEntry* owner = nullptr;
    for (GameObject* o = c.object; o; o = o->Parent()) {
      if (auto* rb = o->GetComponent<Rigidbody>(); rb && rb->entry_ && !rb->entry_->removed) {
        owner = rb->entry_;
        break;
      }
    }
    if (c.resolved && owner == c.body) continue;
    DetachCollider(c);
    // Settings made right after adding the component count: they are read only now.
    c.layer = c.object->Layer() & 31;
    c.trigger = c.component->isTrigger;
    c.resolved = true;
    c.body = owner;
    if (!owner) continue;
    if (c.trigger) {
      owner->triggers.push_back(&c);
    } else {
      owner->parts.push_back(&c);
      owner->shapeDirty = true;
    }
  }
}

std::unique_ptr<btCollisionShape> PhysicsSystem::MakeShape(ColliderEntry& c,
                                                           const Rigidbody* owner) {
  Vec3 s = AbsScale(*c.object);
  Collider* comp = c.component;
  std::unique_ptr<btCollisionShape> shape;
  if (auto* box = dynamic_cast<BoxCollider*>(comp)) {
    Vec3 half = box->size.Scale(s) * 0.5f;
    half = {std::max(half.x, 1e-3f), std::max(half.y, 1e-3f), std::max(half.z, 1e-3f)};
    shape = std::make_unique<btBoxShape>(ToBt(half));
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(comp)) {
    float r = sphere->radius * std::max({s.x, s.y, s.z});
    shape = std::make_unique<btSphereShape>(std::max(r, 1e-3f));
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(comp)) {
    int d = std::clamp(cap->direction, 0, 2);
    float axisScale = d == 0 ? s.x : d == 1 ? s.y : s.z;
    float side = d == 0 ? std::max(s.y, s.z) : d == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    float r = std::max(cap->radius * side, 1e-3f);
    float cyl = std::max(cap->height * axisScale - 2 * r, 0.0f);
    if (d == 0)
      shape = std::make_unique<btCapsuleShapeX>(r, cyl);
    else if (d == 1)
      shape = std::make_unique<btCapsuleShape>(r, cyl);
    else
      shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
  } else if (auto* hull = dynamic_cast<ConvexHullCollider*>(comp)) {
    if (hull->points.empty()) {
      engine_.log().Warning("ConvexHullCollider on '" + c.object->Name() + "' has no points");
      return nullptr;
    }
    auto h = std::make_unique<btConvexHullShape>();
    for (Vec3 p : hull->points) h->addPoint(ToBt(p.Scale(s)), false);
    h->setMargin(0.01f);  // hulls grow by their margin; keep that below sight
    h->recalcLocalAabb();
    h->optimizeConvexHull();
    shape = std::move(h);
  } else if (auto* mesh = dynamic_cast<MeshCollider*>(comp)) {
    if (owner) {
      engine_.log().Warning("MeshCollider on '" + c.object->Name() +
                            "' is static only; ignored on a body");
      return nullptr;
    }
    auto tm = std::make_unique<btTriangleMesh>(true, false);
    size_t n = mesh->vertices.size();
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      uint32_t i0 = mesh->indices[i], i1 = mesh->indices[i + 1], i2 = mesh->indices[i + 2];
      if (i0 >= n || i1 >= n || i2 >= n) continue;
      tm->addTriangle(ToBt(mesh->vertices[i0].Scale(s)), ToBt(mesh->vertices[i1].Scale(s)),
                      ToBt(mesh->vertices[i2].Scale(s)), true);
    }
    if (tm->getNumTriangles() == 0) {
      engine_.log().Warning("MeshCollider on '" + c.object->Name() + "' has no triangles");
      return nullptr;
    }
    shape = std::make_unique<btBvhTriangleMeshShape>(tm.get(), true);
    c.mesh = std::move(tm);
  } else {
    engine_.log().Warning("collider of unknown kind on '" + c.object->Name() + "'");
    return nullptr;
  }
  return shape;
}

void PhysicsSystem::BuildBody(BodyEntry& e) {
  e.shapeDirty = false;
  Rigidbody& rb = *e.component;
  bool fresh = !e.body;
  if (!fresh) world_->removeRigidBody(e.body.get());

  Vec3 com = rb.centerOfMass_.Scale(e.object->transform().LossyScale());
  e.com = btTransform(btQuaternion::getIdentity(), ToBt(com));
  btTransform objectWorld = ObjectTransform(*e.object);
  // A placement set by game code since our last write wins over where the body was.
  bool moved = fresh || e.object->transform().WorldVersion() != e.writtenVersion;
  btTransform bodyWorld = moved ? objectWorld * e.com : e.body->getWorldTransform();
  btTransform toBody = bodyWorld.inverse();

  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(e.parts.size()));
  std::vector<ColliderEntry*> kept;
  for (ColliderEntry* p : e.parts) {
    p->shape = MakeShape(*p, &rb);
    if (!p->shape) continue;
    Vec3 center = p->component->center.Scale(p->object->transform().LossyScale());
    btTransform partWorld =
        ObjectTransform(*p->object) * btTransform(btQuaternion::getIdentity(), ToBt(center));
    p->local = toBody * partWorld;
    compound->addChildShape(p->local, p->shape.get());
    kept.push_back(p);
  }
  e.parts = kept;  // parts without a usable shape are left out, so child indices match

  float mass = rb.isKinematic_ ? 0.0f : std::max(rb.mass_, 1e-4f);
  btVector3 inertia(0, 0, 0);
  if (mass > 0) {
    if (compound->getNumChildShapes() > 0)
      compound->calculateLocalInertia(mass, inertia);
    else
      inertia = btVector3(1, 1, 1) * (mass * 0.1f);
  }
  float friction = e.parts.empty() ? 0.8f : e.parts[0]->component->friction;
  float restitution = e.parts.empty() ? 0.0f : e.parts[0]->component->restitution;

  if (fresh) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
    info.m_startWorldTransform = bodyWorld;
    e.body = std::make_unique<btRigidBody>(info);
    e.body->setUserPointer(&e);
    e.body->setUserIndex(static_cast<int>(ObjectKind::Body));
    ++e.generation;
  } else {
    e.body->setCollisionShape(compound.get());
    e.body->setMassProps(mass, inertia);
    e.body->updateInertiaTensor();
  }
  e.shape = std::move(compound);  // the previous compound dies after the body let go of it
  btRigidBody& b = *e.body;
  b.setFriction(friction);
  b.setRestitution(restitution);
  b.setDamping(rb.drag_, rb.angularDrag_);
  int flags = b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (rb.isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.setCollisionFlags(flags);
  b.setFlags(rb.useGravity_ ? (b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                            : (b.getFlags() | BT_DISABLE_WORLD_GRAVITY));
  world_->addRigidBody(&b, 1, -1);
  b.setGravity(rb.useGravity_ && !rb.isKinematic_ ? world_->getGravity() : btVector3(0, 0, 0));
  if (rb.isKinematic_ || !rb.sleepingAllowed_)
    b.forceActivationState(DISABLE_DEACTIVATION);
  else
    b.forceActivationState(ACTIVE_TAG);
  b.activate(true);
  if (fresh) ApplyPending(e);
  if (!fresh && moved) {
    b.setWorldTransform(bodyWorld);
    b.setInterpolationWorldTransform(bodyWorld);
  }
  e.writtenVersion = e.object->transform().WorldVersion();
  for (ColliderEntry* t : e.triggers) DestroyColliderObject(*t);  // rebuilt on this frame
}

void PhysicsSystem::ApplyPending(BodyEntry& e) {
  if (!e.body || e.component->isKinematic_) return;
  e.body->setLinearVelocity(ToBt(e.component->pendingVelocity_));
  e.body->setAngularVelocity(ToBt(e.component->pendingAngularVelocity_));
}

void PhysicsSystem::Rebuild(BodyEntry& e) {
  if (!e.body) return;
  e.shapeDirty = true;
  BuildBody(e);
}

void PhysicsSystem::DestroyBody(BodyEntry& e) {
  for (auto& j : joints_)
    if (!j->removed && (j->a == &e || j->b == &e)) DestroyJoint(*j);
  if (e.component)
    for (auto* c : clients_) c->BodyRemoved(*e.component);
  for (ColliderEntry* t : e.triggers) DestroyColliderObject(*t);
  if (e.body) world_->removeRigidBody(e.body.get());
  e.body.reset();
  e.shape.reset();
  for (ColliderEntry* p : e.parts) p->shape.reset();
  e.shapeDirty = true;
  needsSync_ = true;
}

void PhysicsSystem::BuildColliderObject(ColliderEntry& c) {
  const Rigidbody* owner = c.body ? c.body->component : nullptr;
  c.shape = MakeShape(c, owner);
  if (!c.shape) return;
  Vec3 center = c.component->center.Scale(c.object->transform().LossyScale());
  btTransform centerT(btQuaternion::getIdentity(), ToBt(center));
  auto o = std::make_unique<btCollisionObject>();
  o->setCollisionShape(c.shape.get());
  o->setUserPointer(&c);
  o->setFriction(c.component->friction);
  o->setRestitution(c.component->restitution);
  int flags = 0;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (c.body) {
    // A trigger riding on a body: a kinematic object moved with it after every step.
    btTransform bodyWorld = c.body->body ? c.body->body->getWorldTransform()
                                         : ObjectTransform(*c.body->object) * c.body->com;
    c.local = bodyWorld.inverse() * (ObjectTransform(*c.object) * centerT);
    o->setWorldTransform(bodyWorld * c.local);
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    o->setUserIndex(static_cast<int>(ObjectKind::Trigger));
    o->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    c.local = centerT;
    o->setWorldTransform(ObjectTransform(*c.object) * centerT);
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    o->setUserIndex(static_cast<int>(c.trigger ? ObjectKind::Trigger : ObjectKind::Static));
    o->forceActivationState(ISLAND_SLEEPING);  // no bounds update each step; we move it
  }
  o->setCollisionFlags(flags);
  world_->addCollisionObject(o.get(), 1, -1);
  c.object3d = std::move(o);
  c.writtenVersion = c.object->transform().WorldVersion();
}

void PhysicsSystem::DestroyColliderObject(ColliderEntry& c) {
  if (c.object3d) world_->removeCollisionObject(c.object3d.get());
  c.object3d.reset();
  if (!c.body || c.trigger) {
    c.shape.reset();
    c.mesh.reset();
  }
}

void PhysicsSystem::BuildJoint(JointEntry& j) {
  Joint& comp = *j.component;
  Rigidbody* own = comp.gameObject().GetComponent<Rigidbody>();
  if (!own || !own->entry_ || !own->entry_->body) return;
  Rigidbody* other = comp.connectedBody.get();
  if (comp.connectedBody.weak().lock() && !other) return;  // target destroyed: nothing to hold
  if (other && (!other->entry_ || !other->entry_->body)) return;
  BodyEntry* a = own->entry_;
  BodyEntry* b = other ? other->entry_ : nullptr;
  if (a == b) return;
  btRigidBody& ra = *a->body;

  if (!j.framed) {
    const Transform& t = comp.transform();
    btVector3 anchorWorld = ToBt(t.TransformPoint(comp.anchor));
    btMatrix3x3 basis = FrameWithX(ToBt(t.Rotation().Rotate(comp.axis)));
    btTransform jointWorld(basis, anchorWorld);
    j.frameA = ra.getWorldTransform().inverse() * jointWorld;
    btTransform targetWorld = jointWorld;
    if (!comp.autoConfigureConnectedAnchor) {
      btVector3 p = other ? ToBt(other->transform().TransformPoint(comp.connectedAnchor))
                          : ToBt(comp.connectedAnchor);
      targetWorld = btTransform(basis, p);
    }
    j.frameB = b ? b->body->getWorldTransform().inverse() * targetWorld : targetWorld;
    j.framed = true;
  }

  if (b) {
    j.constraint =
        std::make_unique<btGeneric6DofSpring2Constraint>(ra, *b->body, j.frameA, j.frameB, RO_XYZ);
  } else {
    j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(ra, j.frameA, RO_XYZ);
    j.constraint->setFrames(j.frameB, j.frameA);
  }
  auto& c = *j.constraint;
  c.setLinearLowerLimit(btVector3(0, 0, 0));
  c.setLinearUpperLimit(btVector3(0, 0, 0));
  c.setAngularLowerLimit(ToBt(comp.angularLowerLimit * kDegToRad));
  c.setAngularUpperLimit(ToBt(comp.angularUpperLimit * kDegToRad));
  j.createdStep = stepCount_;
  j.armed = false;
  c.setBreakingImpulseThreshold(SIMD_INFINITY);
  j.feedback = btJointFeedback();
  c.setJointFeedback(&j.feedback);
  c.enableFeedback(true);
  world_->addConstraint(&c, !comp.enableCollision);
  j.a = a;
  j.b = b;
  j.genA = a->generation;
  j.genB = b ? b->generation : -1;
}

void PhysicsSystem::DestroyJoint(JointEntry& j) {
  if (j.constraint) world_->removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.a = j.b = nullptr;
  needsSync_ = true;
}

void PhysicsSystem::Sync() {
  if (!needsSync_ || stepping_) return;
  needsSync_ = false;
  if (attachDirty_) ResolveAttachments();
  for (auto& e : bodies_)
    if (!e->removed && e->shapeDirty) BuildBody(*e);
  for (auto& c : colliders_) {
    if (c->removed || c->object3d || !c->resolved) continue;
    if (c->body && !c->trigger) continue;  // a part of its body's shape
    if (c->body && !c->body->body) continue;
    BuildColliderObject(*c);
  }
  for (auto& j : joints_) {
    if (j->removed || j->constraint || !j->component || j->component->broken_) continue;
    BuildJoint(*j);
    if (!j->constraint) needsSync_ = true;  // try again once its bodies exist
  }
  Sweep();
  if (orderDirty_) {
    orderDirty_ = false;
    writeOrder_.clear();
    for (auto& e : bodies_) {
      if (e->removed) continue;
      e->depth = 0;
      for (GameObject* p = e->object->Parent(); p; p = p->Parent()) ++e->depth;
      writeOrder_.push_back(e.get());
    }
    std::stable_sort(writeOrder_.begin(), writeOrder_.end(),
                     [](const BodyEntry* x, const BodyEntry* y) { return x->depth < y->depth; });
  }
}

void PhysicsSystem::Sweep() {
  if (!sweepNeeded_) return;
  sweepNeeded_ = false;
  std::erase_if(bodies_, [](const auto& e) { return e->removed; });
  std::erase_if(colliders_, [](const auto& e) { return e->removed; });
  std::erase_if(joints_, [](const auto& e) { return e->removed; });
  orderDirty_ = true;
}

// ---------------------------------------------------------------- lookups

BodyEntry* PhysicsSystem::EntryOf(const btCollisionObject* o) const {
  if (!o) return nullptr;
  switch (static_cast<ObjectKind>(o->getUserIndex())) {
    case ObjectKind::Body:
      return static_cast<BodyEntry*>(o->getUserPointer());
    case ObjectKind::Trigger:
    case ObjectKind::Static:
      return static_cast<ColliderEntry*>(o->getUserPointer())->body;
  }
  return nullptr;
}

ColliderEntry* PhysicsSystem::ColliderOf(const btCollisionObject* o, int childIndex) const {
  if (!o) return nullptr;
  if (static_cast<ObjectKind>(o->getUserIndex()) == ObjectKind::Body) {
    auto* e = static_cast<BodyEntry*>(o->getUserPointer());
    if (e->parts.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < static_cast<int>(e->parts.size()))
      return e->parts[childIndex];
    return e->parts[0];
  }
  return static_cast<ColliderEntry*>(o->getUserPointer());
}

int PhysicsSystem::LayerOf(const btCollisionObject* o) const {
  if (static_cast<ObjectKind>(o->getUserIndex()) == ObjectKind::Body)
    return static_cast<BodyEntry*>(o->getUserPointer())->object->Layer() & 31;
  return static_cast<ColliderEntry*>(o->getUserPointer())->layer;
}

bool PhysicsSystem::QueryAccepts(const btCollisionObject* o, const RaycastQuery& q) const {
  if (!o) return false;
  auto kind = static_cast<ObjectKind>(o->getUserIndex());
  if (kind == ObjectKind::Trigger && !q.hitTriggers) return false;
  BodyEntry* b = EntryOf(o);
  if (q.staticOnly && b) return false;
  if (q.ignore && b && b->component == q.ignore) return false;
  return (q.layerMask >> LayerOf(o)) & 1u;
}

btRigidBody* PhysicsSystem::BodyOf(const Rigidbody& rb) {
  return rb.entry_ ? rb.entry_->body.get() : nullptr;
}

int PhysicsSystem::GenerationOf(const Rigidbody& rb) const {
  return rb.entry_ ? rb.entry_->generation : -1;
}

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
  a &= 31;
  b &= 31;
  if (ignore) {
    layerMask_[a] &= ~LayerBit(b);
    layerMask_[b] &= ~LayerBit(a);
  } else {
    layerMask_[a] |= LayerBit(b);
    layerMask_[b] |= LayerBit(a);
  }
  // Pairs that exist already must be judged again.
  auto& objs = world_->getCollisionObjectArray();
  for (int i = 0; i < objs.size(); ++i) world_->refreshBroadphaseProxy(objs[i]);
}

// ---------------------------------------------------------------- queries

bool ClosestRay::needsCollision(btBroadphaseProxy* proxy) const {
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (!o || !Accept(o)) return false;
  const btCollisionShape* shape = o->getCollisionShape();
  if (!shape || shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
  // Slab test in the box's own frame; a ray starting inside misses, as Bullet's does.
  const btTransform inv = o->getWorldTransform().inverse();
  const btVector3 a = inv(m_rayFromWorld), d = inv(m_rayToWorld) - a;
  const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
  btScalar t0 = 0, t1 = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < btScalar(1e-12)) {
      if (a[i] < -h[i] || a[i] > h[i]) return false;
      continue;
    }
    btScalar ta = (-h[i] - a[i]) / d[i], tb = (h[i] - a[i]) / d[i];
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) {
      t0 = ta;
      axis = i;
      sign = d[i] > 0 ? -1 : 1;
    }
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  if (axis < 0 || t0 >= m_closestHitFraction) return false;
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  auto* self = const_cast<ClosestRay*>(this);
  self->m_closestHitFraction = t0;
  self->m_collisionObject = o;
  self->m_hitNormalWorld = o->getWorldTransform().getBasis() * n;
  self->m_hitPointWorld = m_rayFromWorld.lerp(m_rayToWorld, t0);
  self->child = -1;
  return false;
}

btScalar ClosestRay::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) {
  child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
  return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
}

namespace {

struct RayCallback : ClosestRay {
  RayCallback(const btVector3& from, const btVector3& to, const PhysicsSystem& s,
              const RaycastQuery& q)
      : ClosestRay(from, to), sys(s), query(q) {}
  bool Accept(const btCollisionObject* o) const override { return sys.QueryAccepts(o, query); }
  const PhysicsSystem& sys;
  const RaycastQuery& query;
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to, const PhysicsSystem& s,
                const RaycastQuery& q)
      : ClosestConvexResultCallback(from, to), sys(s), query(q) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return sys.QueryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), query);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }
  const PhysicsSystem& sys;
  const RaycastQuery& query;
  int child = -1;
};

}  // namespace

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit* hit,
                            const RaycastQuery& q) {
  Sync();
  Vec3 d = dir.Normalized();
  if (maxDistance <= 0 || d.Length() == 0) return false;
  btVector3 from = ToBt(origin), to = ToBt(origin + d * maxDistance);
  RayCallback cb(from, to, *this, q);
  world_->rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  if (hit) {
    ColliderEntry* c = ColliderOf(cb.m_collisionObject, cb.child);
    hit->point = FromBt(cb.m_hitPointWorld);
    hit->normal = FromBt(cb.m_hitNormalWorld.normalized());
    hit->distance = cb.m_closestHitFraction * maxDistance;
    hit->collider = c ? c->component : nullptr;
    BodyEntry* b = EntryOf(cb.m_collisionObject);
    hit->rigidbody = b ? b->component : nullptr;
  }
  return true;
}

bool PhysicsSystem::SphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance,
                               RaycastHit* hit, const RaycastQuery& q) {
  Sync();
  Vec3 d = dir.Normalized();
  if (maxDistance <= 0 || d.Length() == 0 || radius <= 0) return false;
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + d * maxDistance));
  SweepCallback cb(from.getOrigin(), to.getOrigin(), *this, q);
  world_->convexSweepTest(&sphere, from, to, cb);
  if (!cb.hasHit()) return false;
  if (hit) {
    ColliderEntry* c = ColliderOf(cb.m_hitCollisionObject, cb.child);
    hit->point = FromBt(cb.m_hitPointWorld);
    hit->normal = FromBt(cb.m_hitNormalWorld.normalized());
    hit->distance = cb.m_closestHitFraction * maxDistance;
    hit->collider = c ? c->component : nullptr;
    BodyEntry* b = EntryOf(cb.m_hitCollisionObject);
    hit->rigidbody = b ? b->component : nullptr;
  }
  return true;
}

// ---------------------------------------------------------------- stepping

void PhysicsSystem::AddStepClient(StepClient* c) {
  if (std::find(clients_.begin(), clients_.end(), c) == clients_.end()) clients_.push_back(c);
}

void PhysicsSystem::RemoveStepClient(StepClient* c) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
}

int PhysicsSystem::AddJointBreakListener(std::function<void(const JointBreak&)> fn) {
  int id = nextListener_++;
  breakListeners_.emplace_back(id, std::move(fn));
  return id;
}

void PhysicsSystem::RemoveJointBreakListener(int id) {
  std::erase_if(breakListeners_, [id](const auto& p) { return p.first == id; });
}

void PhysicsSystem::FixedStep(Engine&, double) {
  // The engine's fixed clock paces the steps; components' FixedUpdate has just run.
  Sync();
  FollowStatics();
  StepOnce();
}

void PhysicsSystem::BeforeSceneUnload(Engine&) {
  events_.clear();
  breaks_.clear();
}

void PhysicsSystem::StepOnce() {
  Sync();
  TeleportMovedBodies();
  for (size_t i = 0; i < clients_.size(); ++i) clients_[i]->PreStep(Physics::kFixedStep);
  for (BodyEntry* e : writeOrder_)  // contacts report how fast things met, before the solver
    if (!e->removed && e->body) {
      e->preLinear = e->body->getLinearVelocity();
      e->preAngular = e->body->getAngularVelocity();
      e->preCom = e->body->getCenterOfMassPosition();
    }
  stepping_ = true;
  world_->stepSimulation(static_cast<btScalar>(Physics::kFixedStep), 0,
                         static_cast<btScalar>(Physics::kFixedStep));
  stepping_ = false;
  ++stepCount_;
  CheckJoints();
  WriteBack();
  ScanContacts();
  Deliver();
}

void PhysicsSystem::TeleportMovedBodies() {
  for (BodyEntry* e : writeOrder_) {
    if (e->removed || !e->body) continue;
    uint64_t v = e->object->transform().WorldVersion();
    if (v == e->writtenVersion) continue;
    btTransform t = ObjectTransform(*e->object) * e->com;
    e->body->setWorldTransform(t);
    e->body->setInterpolationWorldTransform(t);
    e->body->activate(true);
    world_->updateSingleAabb(e->body.get());
    e->writtenVersion = v;
    MoveRiders(*e);
  }
}

void PhysicsSystem::FollowStatics() {
  for (auto& c : colliders_) {
    if (c->removed || !c->object3d || c->body) continue;
    uint64_t v = c->object->transform().WorldVersion();
    if (v == c->writtenVersion) continue;
    c->object3d->setWorldTransform(ObjectTransform(*c->object) * c->local);
    world_->updateSingleAabb(c->object3d.get());
    c->writtenVersion = v;
  }
}

void PhysicsSystem::MoveRiders(BodyEntry& e) {
  if (!e.body) return;
  for (ColliderEntry* t : e.triggers) {
    if (!t->object3d) continue;
    t->object3d->setWorldTransform(e.body->getWorldTransform() * t->local);
    world_->updateSingleAabb(t->object3d.get());
  }
}

void PhysicsSystem::WriteBack() {
  for (BodyEntry* e : writeOrder_) {
    if (e->removed || !e->body || e->component->isKinematic_) continue;
    btTransform t = e->body->getWorldTransform() * e->com.inverse();
    Transform& tr = e->object->transform();
    tr.SetPosition(FromBt(t.getOrigin()));
    tr.SetRotation(FromBt(t.getRotation()));
  }
  // Recorded after every write, so a parent's write does not read as a move of its child.
  for (BodyEntry* e : writeOrder_) {
    if (e->removed || !e->body) continue;
    if (!e->component->isKinematic_) e->writtenVersion = e->object->transform().WorldVersion();
    MoveRiders(*e);
  }
}

void PhysicsSystem::CheckJoints() {
  for (auto& up : joints_) {
    JointEntry& j = *up;
    if (j.removed || !j.constraint || !j.component) continue;
    if (!j.armed && stepCount_ - j.createdStep >= kJointSettleSteps) {
      j.armed = true;
      float f = j.component->breakForce;
      if (std::isfinite(f) && f >= 0)
        j.constraint->setBreakingImpulseThreshold(static_cast<btScalar>(f * Physics::kFixedStep));
    }
    if (j.constraint->isEnabled()) continue;
    float impulse = j.constraint->getBreakingImpulseThreshold();
    world_->removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.component->broken_ = true;
    ++brokenJoints_;
    breaks_.push_back({j.component->refAs<Joint>(), impulse});
  }
}

void PhysicsSystem::ScanContacts() {
  int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    const btManifoldPoint* pt = nullptr;
    for (int k = 0; k < points; ++k)
      if (m->getContactPoint(k).getDistance() < kTouchDistance) {
        pt = &m->getContactPoint(k);
        break;
      }
    if (!pt) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    ColliderEntry* ca = ColliderOf(oa, pt->m_index0);
    ColliderEntry* cb = ColliderOf(ob, pt->m_index1);
    if (!ca || !cb || ca == cb || ca->removed || cb->removed) continue;
    bool trigger = ca->trigger || cb->trigger;
    if (!trigger && StaticOrKinematic(oa) && StaticOrKinematic(ob)) continue;
    auto [it, inserted] =
        pairs_.try_emplace(PairKey(ca->serial, cb->serial), PairState{stepCount_});
    bool enter = inserted || stepCount_ - it->second.lastSeen > kContactGraceSteps;
    it->second.lastSeen = stepCount_;
    if (!enter) continue;
    ContactEvent ev;
    ev.trigger = trigger;
    ev.a = ca->component->refAs<Collider>();
    ev.b = cb->component->refAs<Collider>();
    ev.point = FromBt(pt->getPositionWorldOnB());
    ev.normalOnB = FromBt(pt->m_normalWorldOnB);
    auto before = [this](const btCollisionObject* o, const btVector3& p) {
      BodyEntry* e = EntryOf(o);
      if (!e || !e->body) return btVector3(0, 0, 0);
      return e->preLinear + e->preAngular.cross(p - e->preCom);
    };
    btVector3 va = before(oa, pt->getPositionWorldOnA());
    btVector3 vb = before(ob, pt->getPositionWorldOnB());
    ev.relVel = FromBt(vb - va);
    events_.push_back(std::move(ev));
  }
  if (stepCount_ % 60 == 0)
    std::erase_if(pairs_, [this](const auto& p) {
      return stepCount_ - p.second.lastSeen > kContactGraceSteps;
    });
}

void PhysicsSystem::DeliverTo(GameObject* target, const std::function<void(Component&)>& call) {
  if (!target || target->IsDestroyed()) return;
  std::vector<std::shared_ptr<Component>> list = target->Components();
  for (auto& c : list)
    if (!c->IsDestroyed() && c->IsActiveAndEnabled()) call(*c);
}

void PhysicsSystem::Deliver() {
  if (breaks_.empty() && events_.empty()) return;
  std::vector<BreakEvent> breaks;
  breaks.swap(breaks_);
  std::vector<ContactEvent> events;
  events.swap(events_);

  for (auto& br : breaks) {
    Joint* j = br.joint.get();
    if (!j) continue;
    JointBreak info{&j->gameObject(), j, br.impulse};
    auto listeners = breakListeners_;
    for (auto& [id, fn] : listeners) fn(info);
    engine_.log().Info("joint on '" + j->gameObject().Name() + "' broke");
    engine_.Destroy(*j);
  }

  auto bodyObject = [](Collider* c) -> GameObject* {
    if (!c->entry_ || !c->entry_->body) return nullptr;
    GameObject* o = c->entry_->body->object;
    return o == &c->gameObject() ? nullptr : o;
  };
  auto bodyOf = [](Collider* c) -> Rigidbody* {
    return c->entry_ && c->entry_->body ? c->entry_->body->component : nullptr;
  };
  for (auto& ev : events) {
    Collider* a = ev.a.get();
    Collider* b = ev.b.get();
    if (!a || !b) continue;
    GameObject* aBody = bodyObject(a);
    GameObject* bBody = bodyObject(b);
    Ref<GameObject> aObj = a->gameObject().ref(), bObj = b->gameObject().ref();
    if (ev.trigger) {
      auto toA = [&](Component& c) {
        if (Collider* other = ev.b.get()) c.OnTriggerEnter(*other);
      };
      auto toB = [&](Component& c) {
        if (Collider* other = ev.a.get()) c.OnTriggerEnter(*other);
      };
      DeliverTo(aObj.get(), toA);
      DeliverTo(aBody, toA);
      DeliverTo(bObj.get(), toB);
      DeliverTo(bBody, toB);
    } else {
      Collision forA{bObj.get(), b, bodyOf(b), ev.point, ev.normalOnB, ev.relVel};
      Collision forB{aObj.get(), a, bodyOf(a), ev.point, -ev.normalOnB, -ev.relVel};
      auto toA = [&](Component& c) { c.OnCollisionEnter(forA); };
      auto toB = [&](Component& c) { c.OnCollisionEnter(forB); };
      DeliverTo(aObj.get(), toA);
      DeliverTo(aBody, toA);
      DeliverTo(bObj.get(), toB);
      DeliverTo(bBody, toB);
    }
  }
}

}  // namespace tethered::physics
