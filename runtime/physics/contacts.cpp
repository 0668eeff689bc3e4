// Contacts: which pairs may touch (layers, statics, the parts of one body), the touching pairs
// found after a step, and their delivery to the objects' components.
#include "runtime/physics/physics_system.h"

#include <algorithm>
#include <utility>

namespace tethered::physics {
namespace {

// Bullet's contact distance is signed: negative means overlap, positive a remaining gap. A
// manifold can keep points that still have a gap, so its existence alone does not prove a touch.
constexpr float kTouchDistance = 0.005f;  // contact points closer than this count as touching
// A pair that stops touching for fewer steps than this is the same contact (manifolds flicker).
constexpr uint64_t kContactGraceSteps = 10;

// Orders the two serials first, so (7, 3) and (3, 7) both give 3 in the high half and 7 in the low
// half. Keys stay distinct as long as serials fit in 32 bits.
uint64_t PairKey(uint64_t a, uint64_t b) {
  if (a > b) std::swap(a, b);
  return (a << 32) ^ (b & 0xffffffffull);
}

bool StaticOrKinematic(const btCollisionObject* o) { return o->isStaticOrKinematicObject(); }

// Decides which broadphase pairs exist at all: layers, statics among themselves, and the parts
// of one body among themselves.
class LayerFilter : public btOverlapFilterCallback {
 public:
  explicit LayerFilter(const PhysicsSystem& s) : s_(s) {}
  // A trigger may pair with a kinematic or static partner that would otherwise be dropped, but two
  // static objects never pair, trigger or not.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (!a || !b) return false;
    if (a->isStaticObject() && b->isStaticObject()) return false;
    bool trig = !a->hasContactResponse() || !b->hasContactResponse();
    if (!trig && StaticOrKinematic(a) && StaticOrKinematic(b)) return false;
    BodyEntry* ba = s_.EntryOf(a);
    BodyEntry* bb = s_.EntryOf(b);
    // The null test matters: two objects without a body entry would otherwise compare equal and be
    // taken for parts of one body.
    if (ba && ba == bb) return false;
    return s_.LayersCollide(s_.LayerOf(a), s_.LayerOf(b));
  }

 private:
  const PhysicsSystem& s_;
};

}  // namespace

void PhysicsSystem::InstallPairFilter() {
  // The pair cache keeps only a raw pointer, so filter_ has to own the callback for as long as
  // pairs are formed.
  filter_ = std::make_unique<LayerFilter>(*this);
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
}

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
  // Layers wrap into 0..31, so 33 means 1. Both rows are written because LayersCollide reads just
  // the row of its first argument.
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
  // The filter is consulted when a pair is added, not while it persists. Refreshing recreates each
  // proxy, which drops its old pairs and lets the new mask decide.
  for (int i = 0; i < objs.size(); ++i) world_->refreshBroadphaseProxy(objs[i]);
}

// Runs after stepCount_ has advanced and only queues events. Component code is called later, from
// Deliver, so it cannot disturb the manifolds during this walk.
void PhysicsSystem::ScanContacts() {
  int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    const btManifoldPoint* pt = nullptr;
    for (int k = 0; k < points; ++k)
      if (m->getContactPoint(k).getDistance() < kTouchDistance) {
        // The first point near enough stands for the whole manifold; it need not be the deepest
        // one.
        pt = &m->getContactPoint(k);
        break;
      }
    if (!pt) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    // A manifold joins whole objects, so the point's child index is needed to find which part of a
    // compound was touched.
    ColliderEntry* ca = ColliderOf(oa, pt->m_index0);
    ColliderEntry* cb = ColliderOf(ob, pt->m_index1);
    if (!ca || !cb || ca == cb || ca->removed || cb->removed) continue;
    bool trigger = ca->trigger || cb->trigger;
    if (!trigger && StaticOrKinematic(oa) && StaticOrKinematic(ob)) continue;
    auto [it, inserted] =
        pairs_.try_emplace(PairKey(ca->serial, cb->serial), PairState{stepCount_});
    // A fresh entry already carries the current step, hence the separate inserted test. A pair
    // last seen at step 100 is the same contact at 110 (10 is not above 10) and a new one at 111.
    // A second manifold for the pair in the same step gives 0 and adds no event.
    bool enter = inserted || stepCount_ - it->second.lastSeen > kContactGraceSteps;
    it->second.lastSeen = stepCount_;
    if (!enter) continue;
    ContactEvent ev;
    ev.trigger = trigger;
    ev.a = ca->component->refAs<Collider>();
    ev.b = cb->component->refAs<Collider>();
    ev.point = FromBt(pt->getPositionWorldOnB());
    ev.normalOnB = FromBt(pt->m_normalWorldOnB);
    // The solver has already changed the velocities by now, so the approach speed comes from the
    // values StepOnce saved: linear velocity plus spin crossed with the arm from the centre of
    // mass. Objects without a body count as still.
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
  // Purging only saves memory: an entry this old would count as a new contact anyway, because the
  // age test is the same.
  if (stepCount_ % 60 == 0)
    std::erase_if(pairs_, [this](const auto& p) {
      return stepCount_ - p.second.lastSeen > kContactGraceSteps;
    });
}

// Works on a local list of shared pointers, so a handler can add or remove components without
// upsetting the loop. State is tested just before each call because an earlier handler may have
// disabled or destroyed a later component.
void PhysicsSystem::DeliverTo(GameObject* target, const std::function<void(Component&)>& call) {
  if (!target || target->IsDestroyed()) return;
  std::vector<std::shared_ptr<Component>> list = target->Components();
  for (auto& c : list)
    if (!c->IsDestroyed() && c->IsActiveAndEnabled()) call(*c);
}

void PhysicsSystem::DeliverContacts(const std::vector<ContactEvent>& events) {
  // Gives null when the body sits on the collider's own object, so that object is not called
  // twice. For a collider on a child object, the child's components hear first, then the body's.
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
        // Looked up again for each component, since a previous handler may have destroyed the
        // other collider.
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
      // Bullet's normal on B points towards A, so B's copy flips it and each side gets a normal
      // pointing at itself. Velocity is the other side's relative to one's own: if A rests and B
      // falls at 3, A gets (0, -3, 0) and B gets (0, 3, 0).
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
