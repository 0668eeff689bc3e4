// The physics components and the Physics facade: thin adapters over PhysicsSystem.
#include "runtime/physics/physics_system.h"

#include <algorithm>
#include <cmath>

namespace tethered {

using physics::FromBt;
using physics::PhysicsSystem;
using physics::ToBt;

GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }

// ---------------------------------------------------------------- Physics

void Physics::SetGravity(Engine& engine, Vec3 g) {
  auto& s = PhysicsSystem::Of(engine);
  s.world().setGravity(ToBt(g));
  // Each btRigidBody holds its own gravity, so the new value is copied into every dynamic body
  // that follows world gravity. Sleeping bodies get it too but are not woken here.
  auto& objs = s.world().getCollisionObjectArray();
  for (int i = 0; i < objs.size(); ++i)
    if (auto* b = btRigidBody::upcast(objs[i]);
        b && !b->isStaticOrKinematicObject() && !(b->getFlags() & BT_DISABLE_WORLD_GRAVITY))
      b->setGravity(ToBt(g));
}

Vec3 Physics::Gravity(Engine& engine) {
  return FromBt(PhysicsSystem::Of(engine).world().getGravity());
}

void Physics::IgnoreLayerCollision(Engine& engine, int a, int b, bool ignore) {
  PhysicsSystem::Of(engine).IgnoreLayerCollision(a, b, ignore);
}

bool Physics::LayersCollide(Engine& engine, int a, int b) {
  return PhysicsSystem::Of(engine).LayersCollide(a, b);
}

void Physics::SetSolverIterations(Engine& engine, int iterations) {
  // The solver gets at least one pass, so 0 or -5 becomes 1.
  PhysicsSystem::Of(engine).world().getSolverInfo().m_numIterations = std::max(1, iterations);
}

bool Physics::Raycast(Engine& engine, Vec3 origin, Vec3 direction, float maxDistance,
                      RaycastHit* hit, const RaycastQuery& query) {
  return PhysicsSystem::Of(engine).Raycast(origin, direction, maxDistance, hit, query);
}

bool Physics::SphereCast(Engine& engine, Vec3 origin, float radius, Vec3 direction,
                         float maxDistance, RaycastHit* hit, const RaycastQuery& query) {
  return PhysicsSystem::Of(engine).SphereCast(origin, radius, direction, maxDistance, hit, query);
}

int Physics::BrokenJointCount(Engine& engine) {
  return PhysicsSystem::Of(engine).BrokenJointCount();
}

int Physics::AddJointBreakListener(Engine& engine, std::function<void(const JointBreak&)> fn) {
  return PhysicsSystem::Of(engine).AddJointBreakListener(std::move(fn));
}

void Physics::RemoveJointBreakListener(Engine& engine, int id) {
  PhysicsSystem::Of(engine).RemoveJointBreakListener(id);
}

uint64_t Physics::StepCount(Engine& engine) { return PhysicsSystem::Of(engine).StepCount(); }

// ---------------------------------------------------------------- Rigidbody

namespace {
btRigidBody* Body(physics::BodyEntry* e) { return e ? e->body.get() : nullptr; }
}  // namespace

// The entry points back at this component, so it must not outlive it. Remove clears entry_, which
// makes this a no-op after OnDisable or OnDestroy.
Rigidbody::~Rigidbody() {
  if (system_ && entry_) system_->Remove(*this);
}

void Rigidbody::Awake() { system_ = &PhysicsSystem::Of(engine()); }

void Rigidbody::OnEnable() {
  if (!system_) system_ = &PhysicsSystem::Of(engine());
  system_->Add(*this);
}

void Rigidbody::OnDisable() {
  if (system_) {
    // Read before Remove destroys the body, so that enabling the component again gives it the same
    // motion through ApplyPending.
    pendingVelocity_ = Velocity();
    pendingAngularVelocity_ = AngularVelocity();
    system_->Remove(*this);
  }
}

void Rigidbody::OnDestroy() {
  if (system_) system_->Remove(*this);
}

// A registered component whose body has not been built yet is not in the world.
bool Rigidbody::InWorld() const { return Body(entry_) != nullptr; }

void Rigidbody::SetMass(float kg) {
  mass_ = std::max(kg, 1e-4f);
  // Inertia depends on mass, so the body is rebuilt; without a body, the first build reads mass_
  // itself.
  if (entry_ && entry_->body) system_->Rebuild(*entry_);
}

Vec3 Rigidbody::Velocity() const {
  if (auto* b = Body(entry_)) return FromBt(b->getLinearVelocity());
  return pendingVelocity_;
}

void Rigidbody::SetVelocity(Vec3 v) {
  pendingVelocity_ = v;
  if (auto* b = Body(entry_)) {
    b->setLinearVelocity(ToBt(v));
    // A zero velocity does not wake the body, so setting zero again and again lets a resting one
    // sleep.
    if (v.Dot(v) > 0) b->activate(true);
  }
}

Vec3 Rigidbody::AngularVelocity() const {
  if (auto* b = Body(entry_)) return FromBt(b->getAngularVelocity());
  return pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  pendingAngularVelocity_ = w;
  if (auto* b = Body(entry_)) {
    b->setAngularVelocity(ToBt(w));
    if (w.Dot(w) > 0) b->activate(true);
  }
}

void Rigidbody::SetUseGravity(bool on) {
  if (useGravity_ == on) return;
  useGravity_ = on;
  if (auto* b = Body(entry_)) {
    b->setFlags(on ? (b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                   : (b->getFlags() | BT_DISABLE_WORLD_GRAVITY));
    // The flag only keeps world gravity from being handed to the body. The value it already holds
    // must be changed as well, and the body woken so that a resting one starts to fall.
    b->setGravity(on && !isKinematic_ ? system_->world().getGravity() : btVector3(0, 0, 0));
    b->activate(true);
  }
}

void Rigidbody::SetKinematic(bool on) {
  if (isKinematic_ == on) return;
  if (auto* b = Body(entry_)) {
    pendingVelocity_ = on ? Vec3{} : FromBt(b->getLinearVelocity());
    pendingAngularVelocity_ = on ? Vec3{} : FromBt(b->getAngularVelocity());
  }
  isKinematic_ = on;
  if (entry_ && entry_->body) {
    // BuildBody reads isKinematic_ for the mass and flags, so the new value has to be stored
    // before this.
    system_->Rebuild(*entry_);
    if (on) {
      // The rebuild keeps the same btRigidBody with its old velocity, which would otherwise remain
      // on a body that forces no longer move.
      entry_->body->setLinearVelocity(btVector3(0, 0, 0));
      entry_->body->setAngularVelocity(btVector3(0, 0, 0));
    }
  }
}

void Rigidbody::SetDrag(float d) {
  // Bullet takes damping as the share of speed lost per second, so 0.5 leaves half after one
  // second, and values above 1 make no sense. setDamping takes both drags, so the other one is
  // passed along unchanged.
  drag_ = std::clamp(d, 0.0f, 1.0f);
  if (auto* b = Body(entry_)) b->setDamping(drag_, angularDrag_);
}

void Rigidbody::SetAngularDrag(float d) {
  angularDrag_ = std::clamp(d, 0.0f, 1.0f);
  if (auto* b = Body(entry_)) b->setDamping(drag_, angularDrag_);
}

void Rigidbody::SetCenterOfMass(Vec3 local) {
  centerOfMass_ = local;
  if (entry_ && entry_->body) {  // the body frame moves: build it again from the object
    // Rebuild would leave an unmoved body at its old centre. Registering anew places it from the
    // object, but gives a new entry, and InWorld() is false until the body is built.
    system_->Remove(*this);
    system_->Add(*this);
  }
}

void Rigidbody::SetSleepingAllowed(bool allowed) {
  sleepingAllowed_ = allowed;
  if (auto* b = Body(entry_)) {
    if (!allowed)
      b->forceActivationState(DISABLE_DEACTIVATION);
    else if (!isKinematic_)
      b->forceActivationState(ACTIVE_TAG);
  }
}

namespace {
// Forces are not stored as velocities are, so a registered component without a body is synced
// first; a force added right after the component can then still act. entry is a reference, so its
// value is read again after the sync. A disabled component has no entry and gives null.
btRigidBody* ReadyBody(physics::PhysicsSystem* s, physics::BodyEntry*& entry) {
  if (s && entry && !entry->body) s->Sync();
  return Body(entry);
}
}  // namespace

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
  btRigidBody* b = ReadyBody(system_, entry_);
  if (!b || isKinematic_) return;
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(ToBt(f));
      break;
    case ForceMode::Acceleration:
      // Multiplying by the mass cancels Bullet's division by it: an acceleration of 2 on mass 3
      // becomes a force of 6. VelocityChange does the same with an impulse, which acts at once and
      // not over the step.
      b->applyCentralForce(ToBt(f * mass_));
      break;
    case ForceMode::Impulse:
      b->applyCentralImpulse(ToBt(f));
      break;
    case ForceMode::VelocityChange:
      b->applyCentralImpulse(ToBt(f * mass_));
      break;
  }
  b->activate(true);
}

void Rigidbody::AddForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
  btRigidBody* b = ReadyBody(system_, entry_);
  if (!b || isKinematic_) return;
  // p is a world point, but Bullet wants the offset from the centre of mass, in world axes. A
  // force that does not point through the centre also turns the body.
  btVector3 rel = ToBt(p) - b->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force:
      b->applyForce(ToBt(f), rel);
      break;
    case ForceMode::Acceleration:
      b->applyForce(ToBt(f * mass_), rel);
      break;
    case ForceMode::Impulse:
      b->applyImpulse(ToBt(f), rel);
      break;
    case ForceMode::VelocityChange:
      b->applyImpulse(ToBt(f * mass_), rel);
      break;
  }
  b->activate(true);
}

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
  btRigidBody* b = ReadyBody(system_, entry_);
  if (!b || isKinematic_) return;
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(ToBt(t));
      break;
    case ForceMode::Acceleration:
      // Turning needs the inertia tensor where a push needs the mass, and Bullet keeps only its
      // inverse. An inverse of 0.5 about an axis means an inertia of 2, so an angular acceleration
      // of 3 there takes a torque of 6.
      b->applyTorque(b->getInvInertiaTensorWorld().inverse() * ToBt(t));
      break;
    case ForceMode::Impulse:
      b->applyTorqueImpulse(ToBt(t));
      break;
    case ForceMode::VelocityChange:
      b->applyTorqueImpulse(b->getInvInertiaTensorWorld().inverse() * ToBt(t));
      break;
  }
  b->activate(true);
}

Vec3 Rigidbody::WorldCenterOfMass() const {
  if (auto* b = Body(entry_)) return FromBt(b->getCenterOfMassPosition());
  return transform().TransformPoint(centerOfMass_);
}

// The result is the linear velocity plus the spin crossed with the offset: a spin of (0, 0, 2) at
// offset (1, 0, 0) adds (0, 2, 0). Without a body, only the stored linear velocity is given.
Vec3 Rigidbody::PointVelocity(Vec3 p) const {
  if (auto* b = Body(entry_))
    return FromBt(b->getVelocityInLocalPoint(ToBt(p) - b->getCenterOfMassPosition()));
  return pendingVelocity_;
}

// ---------------------------------------------------------------- Collider

Collider::~Collider() {
  if (system_ && entry_) system_->Remove(*this);
}

void Collider::Awake() { system_ = &PhysicsSystem::Of(engine()); }

void Collider::OnEnable() {
  if (!system_) system_ = &PhysicsSystem::Of(engine());
  system_->Add(*this);
}

void Collider::OnDisable() {
  if (system_) system_->Remove(*this);
}

void Collider::OnDestroy() {
  if (system_) system_->Remove(*this);
}

// Null for a static collider, and also until ResolveAttachments has found the owner.
Rigidbody* Collider::AttachedRigidbody() const {
  return entry_ && entry_->body ? entry_->body->component : nullptr;
}

// ---------------------------------------------------------------- Joint

Joint::~Joint() {
  if (system_ && entry_) system_->Remove(*this);
}

void Joint::Awake() { system_ = &PhysicsSystem::Of(engine()); }

void Joint::OnEnable() {
  if (!system_) system_ = &PhysicsSystem::Of(engine());
  system_->Add(*this);
}

void Joint::OnDisable() {
  if (system_) system_->Remove(*this);
}

void Joint::OnDestroy() {
  if (system_) system_->Remove(*this);
}

// A joint can be registered and still have no constraint.
bool Joint::InWorld() const { return entry_ && entry_->constraint; }

// Gives the largest pull along a single axis, not the length of the force: 3 and 4 along two axes
// give 4, not 5. Torque is left out, and a joint outside the world gives 0.
float Joint::CurrentForce() const {
  if (!InWorld()) return 0;
  const btGeneric6DofSpring2Constraint& c = *entry_->constraint;
  // The linear rows lie along the axes of the first frame, so the force read along each of
  // them is what that row's impulse was over the step.
  const btVector3& f = entry_->feedback.m_appliedForceBodyB;
  const btMatrix3x3& axes = c.getCalculatedTransformA().getBasis();
  float most = 0;
  for (int i = 0; i < 3; ++i) most = std::max(most, std::fabs(axes.getColumn(i).dot(f)));
  return most;
}

}  // namespace tethered
