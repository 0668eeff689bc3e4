// Queries: rays and sphere sweeps against the world, with the layer, trigger and static-only
// filters of a RaycastQuery and an exact test for boxes.
#include "runtime/physics/physics_system.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace tethered::physics {

// Shared by rays and sphere sweeps. The mask has one bit per layer: with mask 5 (binary 101),
// layers 0 and 2 pass and layer 1 does not.
bool PhysicsSystem::QueryAccepts(const btCollisionObject* o, const RaycastQuery& q) const {
  if (!o) return false;
  auto kind = static_cast<ObjectKind>(o->getUserIndex());
  if (kind == ObjectKind::Trigger && !q.hitTriggers) return false;
  BodyEntry* b = EntryOf(o);
  // Any object that belongs to a body is rejected here, kinematic bodies included.
  if (q.staticOnly && b) return false;
  if (q.ignore && b && b->component == q.ignore) return false;
  return (q.layerMask >> LayerOf(o)) & 1u;
}

// Boxes are fully settled here: a hit is recorded directly and false is returned, so Bullet does
// not test them again. Only a shape that is itself a box qualifies; a box inside a compound
// returns true and goes through Bullet.
bool ClosestRay::needsCollision(btBroadphaseProxy* proxy) const {
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (!o || !Accept(o)) return false;
  const btCollisionShape* shape = o->getCollisionShape();
  if (!shape || shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
  // Slab test in the box's own frame; a ray starting inside misses, as Bullet's does.
  const btTransform inv = o->getWorldTransform().inverse();
  // Moving the ray into the box's frame keeps its length, so the fractions found below compare
  // directly with m_closestHitFraction.
  const btVector3 a = inv(m_rayFromWorld), d = inv(m_rayToWorld) - a;
  const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
  // t0 is the latest entry and t1 the earliest exit over the three slabs. With half extent 1 on x
  // and a ray from -5 to 5, entry is (-1 + 5) / 10 = 0.4 and exit 0.6, so the hit lies at x = -1.
  btScalar t0 = 0, t1 = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this slab cannot be divided by its direction: it misses if it starts
    // outside and is otherwise not limited by this axis.
    if (std::fabs(d[i]) < btScalar(1e-12)) {
      if (a[i] < -h[i] || a[i] > h[i]) return false;
      continue;
    }
    btScalar ta = (-h[i] - a[i]) / d[i], tb = (h[i] - a[i]) / d[i];
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) {
      t0 = ta;
      axis = i;
      // The normal faces against the ray: travelling towards +x enters through the -x face.
      sign = d[i] > 0 ? -1 : 1;
    }
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  // No axis is set when the start already lies within every slab. Hits at or beyond the nearest
  // one so far are dropped too.
  if (axis < 0 || t0 >= m_closestHitFraction) return false;
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  // Bullet declares this method const, so the cast is needed to store the hit. The lowered
  // fraction also limits the objects tested afterwards.
  auto* self = const_cast<ClosestRay*>(this);
  self->m_closestHitFraction = t0;
  self->m_collisionObject = o;
  self->m_hitNormalWorld = o->getWorldTransform().getBasis() * n;
  self->m_hitPointWorld = m_rayFromWorld.lerp(m_rayToWorld, t0);
  // Clears the index left by an earlier, farther hit on a compound or mesh.
  self->child = -1;
  return false;
}

btScalar ClosestRay::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) {
  // For a compound Bullet passes the child index in the triangle field, so one value serves both
  // cases. It can be overwritten freely because Bullet reports only hits no farther than the
  // current one.
  child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
  return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
}

namespace {

// Holds references to the system and the query, so it must not outlive the call that creates it.
struct RayCallback : ClosestRay {
  RayCallback(const btVector3& from, const btVector3& to, const PhysicsSystem& s,
              const RaycastQuery& q)
      : ClosestRay(from, to), sys(s), query(q) {}
  bool Accept(const btCollisionObject* o) const override { return sys.QueryAccepts(o, query); }
  const PhysicsSystem& sys;
  const RaycastQuery& query;
};

// Applies the same filter as rays but leaves all shape tests, boxes included, to Bullet.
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

// Syncs first so colliders registered since the last step can be hit. A zero direction or
// non-positive distance is a miss, and on any miss hit is left untouched; it may be null when only
// the answer matters.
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
    // The fraction is relative to the full ray: 0.25 of a 40 long ray is 10.
    hit->distance = cb.m_closestHitFraction * maxDistance;
    hit->collider = c ? c->component : nullptr;
    BodyEntry* b = EntryOf(cb.m_collisionObject);
    hit->rigidbody = b ? b->component : nullptr;
  }
  return true;
}

// Follows the same steps as Raycast, and also treats a radius of zero or less as a miss.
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
    // This is how far the sphere's centre travels, not the distance to the contact point: a sphere
    // of radius 1 cast down from 10 above a floor reports about 9.
    hit->distance = cb.m_closestHitFraction * maxDistance;
    hit->collider = c ? c->component : nullptr;
    BodyEntry* b = EntryOf(cb.m_hitCollisionObject);
    hit->rigidbody = b ? b->component : nullptr;
  }
  return true;
}

}  // namespace tethered::physics
