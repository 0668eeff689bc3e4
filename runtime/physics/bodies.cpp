// Bodies and colliders: registration, the shapes made from the components, the Bullet objects
// built and torn down, and the look-ups from a Bullet object back to its entry.
#include "runtime/physics/physics_system.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tethered::physics {
namespace {

// Shape sizes must stay positive, so a mirrored scale of (-2, 1, 1) counts as (2, 1, 1). Collider
// centres use the signed scale instead, so mirroring still moves them to the other side.
Vec3 AbsScale(const GameObject& o) {
  Vec3 s = o.transform().LossyScale();
  return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

}  // namespace

// Only registers the component; adding it twice changes nothing. No Bullet object is made here:
// the dirty flags leave that for later, so settings made right after adding still count.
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
  // Must come before the lists and the component pointer are cleared, because DestroyBody walks
  // the triggers and passes the component to the clients.
  DestroyBody(*e);
  // Clearing resolved matters as much as clearing body. A collider with no new owner would
  // otherwise match the null body in ResolveAttachments and be skipped, never becoming a static
  // one.
  for (auto* p : e->parts) p->body = nullptr, p->resolved = false;
  for (auto* t : e->triggers) {
    DestroyColliderObject(*t);
    t->body = nullptr;
    t->resolved = false;
  }
  e->parts.clear();
  e->triggers.clear();
  // The entry stays in bodies_ with a null component until it is swept, so loops over the entries
  // have to test removed first.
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
  // Runs while the entry still knows its body and trigger flag, which decide the list it has to be
  // taken out of.
  DetachCollider(*e);
  e->removed = true;
  e->component = nullptr;
  c.entry_ = nullptr;
  attachDirty_ = needsSync_ = sweepNeeded_ = true;
}

// Carries rotation and position only. Bullet transforms hold no scale, so scale goes into the
// shapes and the centre offsets.
btTransform PhysicsSystem::ObjectTransform(const GameObject& o) const {
  const Transform& t = o.transform();
  return btTransform(ToBt(t.Rotation().Normalized()), ToBt(t.Position()));
}

void PhysicsSystem::DetachCollider(ColliderEntry& c) {
  DestroyColliderObject(c);
  if (c.body) {
    // The stored trigger flag is used, not the component's isTrigger, which game code may have
    // changed since the collider was put in its list.
    auto& v = c.trigger ? c.body->triggers : c.body->parts;
    v.erase(std::remove(v.begin(), v.end(), &c), v.end());
    if (!c.trigger) c.body->shapeDirty = true;
  }
  c.body = nullptr;
  c.resolved = false;
}

// Gives each live collider the nearest registered Rigidbody, starting at its own object and going
// up through the parents. With bodies on both a car and its wheel, a collider on the wheel goes to
// the wheel. A disabled Rigidbody has no entry and is passed over, and a collider that finds none
// becomes static.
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
    // A null owner is a settled answer too, so an unchanged static collider is not torn down and
    // made again.
    if (c.resolved && owner == c.body) continue;
    // Has to run before the trigger flag is read anew below, since it needs the old flag to find
    // the old list.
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

// Builds the shape at its final scaled size, without the collider's centre, which the callers
// apply. Null means the collider has no usable shape. A mesh shape also fills c.mesh, which must
// live as long as the shape.
std::unique_ptr<btCollisionShape> PhysicsSystem::MakeShape(ColliderEntry& c,
                                                           const Rigidbody* owner) {
  Vec3 s = AbsScale(*c.object);
  Collider* comp = c.component;
  std::unique_ptr<btCollisionShape> shape;
  if (auto* box = dynamic_cast<BoxCollider*>(comp)) {
    Vec3 half = box->size.Scale(s) * 0.5f;
    // Keeps a flat or zero-sized box from having no thickness: a size of (1, 0, 1) gives half
    // extents of (0.5, 0.001, 0.5).
    half = {std::max(half.x, 1e-3f), std::max(half.y, 1e-3f), std::max(half.z, 1e-3f)};
    shape = std::make_unique<btBoxShape>(ToBt(half));
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(comp)) {
    // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, 2, 3)
    // becomes 1.5.
    float r = sphere->radius * std::max({s.x, s.y, s.z});
    shape = std::make_unique<btSphereShape>(std::max(r, 1e-3f));
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(comp)) {
    // 0, 1 and 2 stand for the X, Y and Z axis; anything outside is pulled to the nearest, so 7
    // means Z.
    int d = std::clamp(cap->direction, 0, 2);
    float axisScale = d == 0 ? s.x : d == 1 ? s.y : s.z;
    float side = d == 0 ? std::max(s.y, s.z) : d == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    float r = std::max(cap->radius * side, 1e-3f);
    // Bullet's capsule height leaves out the round ends, while the component's includes them.
    // Height 2 with radius 0.5 leaves a cylinder of 1; height 0.6 would go negative and becomes 0,
    // which is a sphere.
    float cyl = std::max(cap->height * axisScale - 2 * r, 0.0f);
    if (d == 0)
      shape = std::make_unique<btCapsuleShapeX>(r, cyl);
    else if (d == 1)
      shape = std::make_unique<btCapsuleShape>(r, cyl);
    else
      shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
  } else if (auto* hull = dynamic_cast<ConvexHullCollider*>(comp)) {
    if (hull->points.empty()) {
      engine_.Get<Log>().Warning("ConvexHullCollider on '" + c.object->Name() + "' has no points");
      return nullptr;
    }
    auto h = std::make_unique<btConvexHullShape>();
    // Passing false puts off the bounds update for each point; recalcLocalAabb below does it once
    // for them all.
    for (Vec3 p : hull->points) h->addPoint(ToBt(p.Scale(s)), false);
    h->setMargin(0.01f);  // hulls grow by their margin; keep that below sight
    h->recalcLocalAabb();
    h->optimizeConvexHull();
    shape = std::move(h);
  } else if (auto* mesh = dynamic_cast<MeshCollider*>(comp)) {
    // Bullet's triangle mesh shape is meant for geometry that does not move, so a mesh owned by a
    // body, trigger or not, gets no shape.
    if (owner) {
      engine_.Get<Log>().Warning("MeshCollider on '" + c.object->Name() +
                                 "' is static only; ignored on a body");
      return nullptr;
    }
    auto tm = std::make_unique<btTriangleMesh>(true, false);
    size_t n = mesh->vertices.size();
    // One or two indices left over at the end are ignored, so 7 indices give two triangles. A
    // triangle that points past the vertex array is dropped and the rest are kept.
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      uint32_t i0 = mesh->indices[i], i1 = mesh->indices[i + 1], i2 = mesh->indices[i + 2];
      if (i0 >= n || i1 >= n || i2 >= n) continue;
      tm->addTriangle(ToBt(mesh->vertices[i0].Scale(s)), ToBt(mesh->vertices[i1].Scale(s)),
                      ToBt(mesh->vertices[i2].Scale(s)), true);
    }
    if (tm->getNumTriangles() == 0) {
      engine_.Get<Log>().Warning("MeshCollider on '" + c.object->Name() + "' has no triangles");
      return nullptr;
    }
    // The shape keeps only a raw pointer to the triangles, so the entry takes ownership of them.
    shape = std::make_unique<btBvhTriangleMeshShape>(tm.get(), true);
    c.mesh = std::move(tm);
  } else {
    engine_.Get<Log>().Warning("collider of unknown kind on '" + c.object->Name() + "'");
    return nullptr;
  }
  return shape;
}

// Serves both the first build and later changes. A rebuild keeps the same btRigidBody, so its
// velocities and pointers to it survive; only a fresh one raises generation.
void PhysicsSystem::BuildBody(BodyEntry& e) {
  e.shapeDirty = false;
  Rigidbody& rb = *e.component;
  bool fresh = !e.body;
  // The body leaves the world while its shape, mass and flags change, because the world sorts
  // bodies by these when they are added.
  if (!fresh) world_->removeRigidBody(e.body.get());

  Vec3 com = rb.centerOfMass_.Scale(e.object->transform().LossyScale());
  // Bullet puts a body's origin at its centre of mass, so this is the step from the object's frame
  // to the body's. An unrotated object at (10, 0, 0) with its centre at (0, 1, 0) gets a body at
  // (10, 1, 0).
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
    // Part poses are relative to the body, not the object. With the body at (10, 1, 0), a part
    // centred at (10, 0, 0) gets the local offset (0, -1, 0).
    p->local = toBody * partWorld;
    compound->addChildShape(p->local, p->shape.get());
    kept.push_back(p);
  }
  e.parts = kept;  // parts without a usable shape are left out, so child indices match

  // Bullet reads mass 0 as not moved by forces, which suits kinematic bodies. A dynamic body is
  // kept above 0 so that it never turns static by accident.
  float mass = rb.isKinematic_ ? 0.0f : std::max(rb.mass_, 1e-4f);
  btVector3 inertia(0, 0, 0);
  if (mass > 0) {
    // Without shapes there is nothing to work inertia out from, and zero would stop the body from
    // turning at all. A tenth of the mass is used on each axis, so mass 2 gives 0.2.
    if (compound->getNumChildShapes() > 0)
      compound->calculateLocalInertia(mass, inertia);
    else
      inertia = btVector3(1, 1, 1) * (mass * 0.1f);
  }
  // A Bullet body has one friction and one restitution, so the first kept part decides for the
  // whole compound.
  float friction = e.parts.empty() ? 0.8f : e.parts[0]->component->friction;
  float restitution = e.parts.empty() ? 0.0f : e.parts[0]->component->restitution;

  if (fresh) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
    info.m_startWorldTransform = bodyWorld;
    e.body = std::make_unique<btRigidBody>(info);
    // Pointer and index belong together: the index tells the look-ups below which entry type the
    // pointer may be cast to.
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
  // Set before addRigidBody, which gives world gravity to dynamic bodies without this flag.
  b.setFlags(rb.useGravity_ ? (b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                            : (b.getFlags() | BT_DISABLE_WORLD_GRAVITY));
  // The mask -1 has all bits set, so Bullet's group filter turns no pair away; layers are kept in
  // the entries instead.
  world_->addRigidBody(&b, 1, -1);
  b.setGravity(rb.useGravity_ && !rb.isKinematic_ ? world_->getGravity() : btVector3(0, 0, 0));
  // forceActivationState is needed because the plain setter will not leave DISABLE_DEACTIVATION
  // once a body has it.
  if (rb.isKinematic_ || !rb.sleepingAllowed_)
    b.forceActivationState(DISABLE_DEACTIVATION);
  else
    b.forceActivationState(ACTIVE_TAG);
  b.activate(true);
  if (fresh) ApplyPending(e);
  // A fresh body got its pose from the construction info. A rebuilt one that game code moved needs
  // both poses set, or the interpolated one would still show the old place.
  if (!fresh && moved) {
    b.setWorldTransform(bodyWorld);
    b.setInterpolationWorldTransform(bodyWorld);
  }
  // From here on only a later change to the transform counts as moved in the next build.
  e.writtenVersion = e.object->transform().WorldVersion();
  for (ColliderEntry* t : e.triggers) DestroyColliderObject(*t);  // rebuilt on this frame
}

// Hands over velocities that were set before the body existed or saved when the component was
// disabled.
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

// The order matters: joints go first because they refer to the body, clients hear of it while the
// body still exists, and the body leaves the world before it and then its shapes are freed.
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

// Makes the separate collision object for static colliders and triggers; solid parts of a body
// live in its compound instead.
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
  // Overlaps are still found, but nothing is pushed apart.
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (c.body) {
    // A trigger riding on a body: a kinematic object moved with it after every step.
    btTransform bodyWorld = c.body->body ? c.body->body->getWorldTransform()
                                         : ObjectTransform(*c.body->object) * c.body->com;
    // Here local is relative to the body, so the trigger can follow it; in the static case below
    // it is relative to the collider's own object.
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
  // A solid part keeps its shape, because the body's compound still holds a raw pointer to it.
  if (!c.body || c.trigger) {
    c.shape.reset();
    c.mesh.reset();
  }
}

// Gives the body behind a Bullet object. A trigger gives the body it rides on; a static collider
// has none and gives null.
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

// childIndex is the child's place in the compound, which equals its place in parts. An index out
// of range, such as -1, falls back to the first part.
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

// A body answers with its own object's present layer for all its parts, while other colliders give
// the layer stored when they were attached. Unlike the two look-ups above, it needs a non-null
// object.
int PhysicsSystem::LayerOf(const btCollisionObject* o) const {
  if (static_cast<ObjectKind>(o->getUserIndex()) == ObjectKind::Body)
    return static_cast<BodyEntry*>(o->getUserPointer())->object->Layer() & 31;
  return static_cast<ColliderEntry*>(o->getUserPointer())->layer;
}

// Null while the component is disabled or its body is not built yet.
btRigidBody* PhysicsSystem::BodyOf(const Rigidbody& rb) {
  return rb.entry_ ? rb.entry_->body.get() : nullptr;
}

int PhysicsSystem::GenerationOf(const Rigidbody& rb) const {
  return rb.entry_ ? rb.entry_->generation : -1;
}

}  // namespace tethered::physics
