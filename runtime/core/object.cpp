/*
 * Keeps the tree of game objects with their transforms, active state and components. Transforms
 * store values relative to the parent, and world values are worked out on demand by climbing the
 * chain. A change of active state is compared before and after, then spread downwards or handed to
 * the engine. Components pass their delayed calls and routines to the engine's Scheduler.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/engine.h"
#include "runtime/core/scheduler.h"

namespace tethered {

// ---------------------------------------------------------------- Transform

namespace {
uint64_t g_transformVersion = 0;
}

// One counter serves all transforms, so a later change has a higher version whichever object it
// was made on.
void Transform::Touch() { version_ = ++g_transformVersion; }

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  Touch();
}
void Transform::SetLocalRotation(Quat q) {
  localRotation_ = q.Normalized();
  Touch();
}
// Stores q as given; the caller must pass a unit quaternion, because Rotate depends on it.
void Transform::SetLocalRotationUnit(Quat q) {
  localRotation_ = q;
  Touch();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  Touch();
}

Vec3 Transform::Position() const {
  GameObject* p = owner_.Parent();
  return p ? p->transform().TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::Rotation() const {
  GameObject* p = owner_.Parent();
  return p ? p->transform().Rotation() * localRotation_ : localRotation_;
}

Vec3 Transform::LossyScale() const {
  GameObject* p = owner_.Parent();
  // Scales multiply axis by axis, so the skew of a turned child under an unevenly scaled parent is
  // not represented.
  return p ? p->transform().LossyScale().Scale(localScale_) : localScale_;
}

void Transform::SetPosition(Vec3 world) {
  GameObject* p = owner_.Parent();
  SetLocalPosition(p ? p->transform().InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quat q) {
  GameObject* p = owner_.Parent();
  // The parent's rotation is taken out on the left, so that parent * local gives q again.
  SetLocalRotation(p ? p->transform().Rotation().Inverse() * q : q);
}

void Transform::Translate(Vec3 delta, Space space) {
  // Self turns delta by the object's rotation but does not scale it.
  if (space == Space::Self) delta = Rotation().Rotate(delta);
  SetPosition(Position() + delta);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return Position() + Rotation().Rotate(local.Scale(LossyScale()));
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  // Undoes TransformPoint in reverse order: position, rotation, then scale. An axis scaled to zero
  // cannot be undone and gives 0.
  Vec3 v = Rotation().Inverse().Rotate(world - Position());
  Vec3 s = LossyScale();
  auto safe = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
  return {safe(v.x, s.x), safe(v.y, s.y), safe(v.z, s.z)};
}

uint64_t Transform::WorldVersion() const {
  // Versions come from one counter, so the newest change anywhere up the chain shows.
  GameObject* p = owner_.Parent();
  // With the parent changed at 7 and this object at 5 the result is 7, so a cached world value can
  // be checked with one number.
  return p ? std::max(version_, p->transform().WorldVersion()) : version_;
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(engine), transform_(*this), name_(std::move(name)) {}

GameObject::~GameObject() = default;

// One inactive ancestor is enough to make the object inactive.
bool GameObject::ActiveInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

bool GameObject::IsComponentDestroyed(const Component& c) { return c.destroyed_; }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  // Read before the flag changes; PropagateActive needs the old state to tell whether anything
  // changed.
  bool was = ActiveInHierarchy();
  activeSelf_ = active;
  PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive) {
  bool now = ActiveInHierarchy();
  // An object switched on under an inactive parent stops here, since its effective state is still
  // off.
  if (now == wasActive || engine_.Building()) return;
  if (now)
    engine_.Activated(*this);
  else {
    // Children first lose their enable, as they were the last to get it.
    std::vector<GameObject*> kids = children_;
    // Children with their own flag off were inactive already. The others were active until now,
    // hence the true.
    for (auto* c : kids)
      if (c->activeSelf_) c->PropagateActive(true);
    // The copied shared pointers also keep each component alive through its own callback.
    auto comps = components_;
    for (auto& c : comps)
      if (c->enabledSeen_ && !c->destroyed_) {
        // Cleared before the callback, so disabling the component again from inside it does not
        // call OnDisable twice.
        c->enabledSeen_ = false;
        c->OnDisable();
      }
  }
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  bool was = ActiveInHierarchy();
  // The world values are read while the old parent is still linked, because they climb through
  // parent_.
  Vec3 pos = transform_.Position();
  Quat rot = transform_.Rotation();
  Vec3 scale = transform_.LossyScale();
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    // These convert through the new parent, so they must follow the relink.
    transform_.SetPosition(pos);
    transform_.SetRotation(rot);
    Vec3 ps = parent_ ? parent_->transform().LossyScale() : Vec3{1, 1, 1};
    // A world scale of 2 under a parent of 4 becomes 0.5. Under a parent scale of zero the world
    // value is kept as the local one.
    auto safe = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    transform_.SetLocalScale({safe(scale.x, ps.x), safe(scale.y, ps.y), safe(scale.z, ps.z)});
  } else {
    // Writes the same value back for the sake of Touch: the world place may have changed with the
    // parent, and WorldVersion has to show it.
    transform_.SetLocalPosition(transform_.LocalPosition());
  }
  // Moving between an active and an inactive parent enables or disables the whole branch.
  PropagateActive(was);
}

GameObject* GameObject::Child(size_t index) const {
  return index < children_.size() ? children_[index] : nullptr;
}

// Looks at direct children only.
GameObject* GameObject::FindChild(std::string_view name) const {
  for (auto* c : children_)
    if (c->name_ == name && !c->destroyed_) return c;
  return nullptr;
}

void GameObject::Attach(std::shared_ptr<Component> c) {
  // The owner is set and the component listed before the engine is told of it.
  c->owner_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  engine_.Register(ref);
}

void GameObject::SetMoments(Component& c, uint8_t moments) { c.moments_ = moments; }

bool GameObject::SendMessage(std::string_view operation) {
  bool handled = false;
  // A copy, as an operation may add or remove components. Every live component is asked, even
  // after one has handled the message.
  auto comps = components_;
  for (auto& c : comps)
    if (!c->destroyed_ && c->InvokeOperation(operation)) handled = true;
  if (!handled)
    engine_.Get<Log>().Error("no operation \"" + std::string(operation) + "\" on \"" + name_ +
                             "\"");
  return handled;
}

// ---------------------------------------------------------------- Component

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || destroyed_) return;
  enabled_ = enabled;
  // While the engine is building, only the flag is stored.
  if (engine().Building()) return;
  if (enabled) {
    // Under an inactive object the flag alone changes.
    if (owner_->ActiveInHierarchy()) engine().Activated(*owner_);
  } else if (enabledSeen_) {
    // Cleared first, so a nested disable does not repeat OnDisable.
    enabledSeen_ = false;
    OnDisable();
  }
}

bool Component::IsActiveAndEnabled() const {
  return !destroyed_ && enabled_ && owner_->ActiveInHierarchy();
}

void Component::Invoke(std::string_view operation, float seconds) {
  if (destroyed_) return;
  engine().Get<Scheduler>().Invoke(*this, operation, seconds);
}
void Component::CancelInvoke(std::string_view operation) {
  engine().Get<Scheduler>().Cancel(*this, operation);
}
void Component::CancelInvoke() { engine().Get<Scheduler>().CancelAll(*this); }
bool Component::IsInvoking(std::string_view operation) const {
  return engine().Get<Scheduler>().IsPending(*this, operation);
}

RoutineId Component::StartRoutine(Routine routine) {
  // 0 is also what Scheduler::Start returns for a routine with nothing to run; real ids start at
  // 1.
  if (destroyed_) return 0;
  return engine().Get<Scheduler>().Start(*this, std::move(routine));
}
void Component::StopRoutine(RoutineId id) { engine().Get<Scheduler>().Stop(id); }
void Component::StopAllRoutines() { engine().Get<Scheduler>().StopAll(*this); }

}  // namespace tethered
