// Joints: registration, the constraint built between two bodies (or a body and the world), the
// settling time before a joint can break, and the report of those that broke.
#include "runtime/physics/physics_system.h"

#include <cmath>
#include <string>

namespace tethered::physics {
namespace {

// Joints hold unbreakably while a freshly built chain settles under gravity.
constexpr uint64_t kJointSettleSteps = 30;

// Builds a right-handed basis whose first axis follows xIn; a near-zero input falls back to world
// X. For (1, 0, 0) the helper is Y, z becomes (0, 0, 1), y becomes (0, 1, 0), and the result is
// the identity.
btMatrix3x3 FrameWithX(const btVector3& xIn) {
  btVector3 x = xIn.length2() > 1e-12f ? xIn.normalized() : btVector3(1, 0, 0);
  // A helper nearly parallel to x would make the cross product vanish, so steep axes use Z instead
  // of Y.
  btVector3 ref = std::fabs(x.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(0, 0, 1);
  btVector3 z = x.cross(ref).normalized();
  btVector3 y = z.cross(x);
  // The constructor takes rows, so the components are interleaved to put x, y and z in the
  // columns.
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

}  // namespace

// Only registers the joint; Sync builds the constraint once the bodies exist. A joint that is
// already registered or has broken is ignored.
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
  // The entry is only marked here and erased later by Sweep. DestroyJoint has set needsSync_,
  // without which Sync would return before reaching Sweep.
  e->removed = true;
  e->component = nullptr;
  j.entry_ = nullptr;
  sweepNeeded_ = true;
}

// Leaves the constraint empty when a needed body is not built yet, and Sync then asks for another
// attempt. No connected body means the joint holds to the world.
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

  // Frames are measured once and reused on every rebuild, so a joint recreated after its bodies
  // have moved keeps its original rest pose.
  if (!j.framed) {
    const Transform& t = comp.transform();
    btVector3 anchorWorld = ToBt(t.TransformPoint(comp.anchor));
    btMatrix3x3 basis = FrameWithX(ToBt(t.Rotation().Rotate(comp.axis)));
    btTransform jointWorld(basis, anchorWorld);
    // Converts from world to body space: with an unrotated body at (0, 5, 0), an anchor at (0, 6,
    // 0) becomes (0, 1, 0).
    j.frameA = ra.getWorldTransform().inverse() * jointWorld;
    btTransform targetWorld = jointWorld;
    if (!comp.autoConfigureConnectedAnchor) {
      btVector3 p = other ? ToBt(other->transform().TransformPoint(comp.connectedAnchor))
                          : ToBt(comp.connectedAnchor);
      targetWorld = btTransform(basis, p);
    }
    // With no second body the target frame stays in world coordinates.
    j.frameB = b ? b->body->getWorldTransform().inverse() * targetWorld : targetWorld;
    j.framed = true;
  }

  if (b) {
    j.constraint =
        std::make_unique<btGeneric6DofSpring2Constraint>(ra, *b->body, j.frameA, j.frameB, RO_XYZ);
  } else {
    j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(ra, j.frameA, RO_XYZ);
    // Bullet's one-body form treats the given body as its B side and a fixed body as A, hence the
    // swapped order. Without this call the target would be the body's current pose and the
    // configured anchor would be lost.
    j.constraint->setFrames(j.frameB, j.frameA);
  }
  auto& c = *j.constraint;
  // Equal lower and upper limits lock an axis, so the anchors cannot separate; only rotation can
  // be given room.
  c.setLinearLowerLimit(btVector3(0, 0, 0));
  c.setLinearUpperLimit(btVector3(0, 0, 0));
  c.setAngularLowerLimit(ToBt(comp.angularLowerLimit * kDegToRad));
  c.setAngularUpperLimit(ToBt(comp.angularUpperLimit * kDegToRad));
  j.createdStep = stepCount_;
  j.armed = false;
  c.setBreakingImpulseThreshold(SIMD_INFINITY);
  j.feedback = btJointFeedback();
  // Bullet keeps this pointer, so the feedback must stay put while the constraint lives; the entry
  // is heap-allocated and does not move when joints_ grows.
  c.setJointFeedback(&j.feedback);
  c.enableFeedback(true);
  // Bullet's flag disables collisions between the linked bodies, the opposite of enableCollision.
  world_->addConstraint(&c, !comp.enableCollision);
  j.a = a;
  j.b = b;
  j.genA = a->generation;
  j.genB = b ? b->generation : -1;
}

void PhysicsSystem::DestroyJoint(JointEntry& j) {
  // The world holds a raw pointer, so the constraint must leave it before being freed.
  if (j.constraint) world_->removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.a = j.b = nullptr;
  needsSync_ = true;
}

// Runs right after the step. A joint created at count 100 is armed when the count reaches 130, so
// its threshold first applies in the following step.
void PhysicsSystem::CheckJoints() {
  for (auto& up : joints_) {
    JointEntry& j = *up;
    if (j.removed || !j.constraint || !j.component) continue;
    if (!j.armed && stepCount_ - j.createdStep >= kJointSettleSteps) {
      j.armed = true;
      float f = j.component->breakForce;
      // Bullet compares impulses, so the force is multiplied by the step time. An infinite, NaN or
      // negative force leaves the joint unbreakable.
      if (std::isfinite(f) && f >= 0)
        j.constraint->setBreakingImpulseThreshold(static_cast<btScalar>(f * Physics::kFixedStep));
    }
    // Bullet disables a constraint whose impulse reaches the threshold, so one that is still
    // enabled has held.
    if (j.constraint->isEnabled()) continue;
    float impulse = j.constraint->getBreakingImpulseThreshold();
    world_->removeConstraint(j.constraint.get());
    j.constraint.reset();
    // Keeps Sync and Add from building the joint again before DeliverBreaks destroys the
    // component.
    j.component->broken_ = true;
    ++brokenJoints_;
    breaks_.push_back({j.component->refAs<Joint>(), impulse});
  }
}

int PhysicsSystem::AddJointBreakListener(std::function<void(const JointBreak&)> fn) {
  int id = nextListener_++;
  breakListeners_.emplace_back(id, std::move(fn));
  return id;
}

void PhysicsSystem::RemoveJointBreakListener(int id) {
  std::erase_if(breakListeners_, [id](const auto& p) { return p.first == id; });
}

void PhysicsSystem::DeliverBreaks(const std::vector<BreakEvent>& breaks) {
  for (auto& br : breaks) {
    Joint* j = br.joint.get();
    if (!j) continue;
    JointBreak info{&j->gameObject(), j, br.impulse};
    // A copy lets listeners register or unregister from inside the call. One removed meanwhile is
    // still called for this break, but not for the next.
    auto listeners = breakListeners_;
    for (auto& [id, fn] : listeners) fn(info);
    engine_.Get<Log>().Info("joint on '" + j->gameObject().Name() + "' broke");
    engine_.Destroy(*j);
  }
}

}  // namespace tethered::physics
