// The world and its step: Bullet set up, pending registrations built before each step, the
// placements exchanged with the scene objects around it, and what the step found delivered.
// Bodies, joints, contacts and queries live in files of their own.
#include "runtime/physics/physics_system.h"

#include <algorithm>

namespace tethered::physics {
namespace {

constexpr int kDefaultSolverIterations = 50;
constexpr int kContactPoolSize = 256;  // manifolds and collision algorithms held up front

}  // namespace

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
  InstallPairFilter();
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

void PhysicsSystem::AddStepClient(StepClient* c) {
  if (std::find(clients_.begin(), clients_.end(), c) == clients_.end()) clients_.push_back(c);
}

void PhysicsSystem::RemoveStepClient(StepClient* c) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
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

void PhysicsSystem::Deliver() {
  if (breaks_.empty() && events_.empty()) return;
  std::vector<BreakEvent> breaks;
  breaks.swap(breaks_);
  std::vector<ContactEvent> events;
  events.swap(events_);
  DeliverBreaks(breaks);
  DeliverContacts(events);
}

}  // namespace tethered::physics
