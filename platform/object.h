#pragma once
// Scene objects, their transform and their components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace tethered {

class Engine;
class GameObject;
class Component;
class Collider;
struct Collision;
struct PointerEvent;

enum class Space { World, Self };

template <class T>
constexpr uint8_t MomentsOf();

// Position, rotation and scale of a scene object, local to its parent.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  GameObject& gameObject() const { return owner_; }

  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  Vec3 LocalEulerAngles() const { return localRotation_.ToEuler(); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  // For a rotation of unit length by construction (made from sines and cosines, as per-frame
  // turns are): kept as given, without normalising it again.
  void SetLocalRotationUnit(Quat q);
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
  void SetLocalScale(Vec3 s);

  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 EulerAngles() const { return Rotation().ToEuler(); }
  Vec3 LossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }

  Vec3 Forward() const { return Rotation().Rotate({0, 0, 1}); }
  Vec3 Right() const { return Rotation().Rotate({1, 0, 0}); }
  Vec3 Up() const { return Rotation().Rotate({0, 1, 0}); }
  void Translate(Vec3 delta, Space space = Space::Self);
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Grows whenever this transform or any ancestor changes, so followers (physics bodies,
  // renderers) can tell that the placement was set from outside.
  uint64_t WorldVersion() const;

 private:
  void Touch();
  GameObject& owner_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  uint64_t version_ = 0;
};

class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Engine& engine() const { return engine_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  // Shows or hides the object; components see enable/disable (and Awake the first time).
  void SetActive(bool active);

  GameObject* Parent() const { return parent_; }
  // Keeps the world placement unless told otherwise.
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  size_t ChildCount() const { return children_.size(); }
  GameObject* Child(size_t index) const;  // null when out of range
  const std::vector<GameObject*>& Children() const { return children_; }
  GameObject* FindChild(std::string_view name) const;  // direct children only

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *c;
    SetMoments(ref, MomentsOf<T>());
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsComponentDestroyed(*c)) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const;  // self first, then descendants depth first
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsComponentDestroyed(*c)) out.push_back(t);
    return out;
  }
  const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

  // Calls the named operation on every component that has it; logs an error when none does.
  bool SendMessage(std::string_view operation);

  bool IsDestroyed() const { return destroyed_; }
  bool PendingDestroy() const { return pendingDestroy_; }
  Ref<GameObject> ref() { return Ref<GameObject>(shared_from_this()); }

 private:
  friend class Engine;
  friend class Component;
  void Attach(std::shared_ptr<Component> c);
  static void SetMoments(Component& c, uint8_t moments);
  static bool IsComponentDestroyed(const Component& c);
  void PropagateActive(bool wasActive);

  Engine& engine_;
  // What per-frame passes (tweens, renderers) read, on the cache line before the transform.
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool pendingDestroy_ = false;
  bool persistent_ = false;  // survives scene loads
  GameObject* parent_ = nullptr;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  std::vector<GameObject*> children_;
  std::vector<std::shared_ptr<Component>> components_;
};

// A behaviour attached to a scene object. The engine calls the moments below; delayed calls,
// tween completions and buttons reach operations by name through InvokeOperation.
class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const { return owner_->transform(); }
  Engine& engine() const { return owner_->engine(); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  bool IsDestroyed() const { return destroyed_; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  // Once per fixed step of `dt` scaled seconds (Time::kFixedStep), before the physics step;
  // from the first frame after Start.
  virtual void FixedUpdate(double /*dt*/) {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnPointerDown(const PointerEvent& /*event*/) {}
  virtual void OnPointerUp(const PointerEvent& /*event*/) {}
  // Components with no per-frame step say so, which keeps them off the frame's lists. A class
  // that does not override Update, LateUpdate or FixedUpdate is kept off that moment's list
  // anyway (see MomentsOf).
  virtual bool WantsUpdate() const { return true; }

  // Runs the operation of this name; false when the class has none by that name.
  virtual bool InvokeOperation(std::string_view /*name*/) { return false; }

  // Delayed call of a named operation after `seconds` of scaled time.
  void Invoke(std::string_view operation, float seconds);
  void CancelInvoke(std::string_view operation);
  void CancelInvoke();  // every pending call of this component
  bool IsInvoking(std::string_view operation) const;

  // Timed routines run until their last step, until stopped, or until this component dies.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  template <class T>
  Ref<T> refAs() {
    return Ref<T>(std::dynamic_pointer_cast<T>(shared_from_this()));
  }

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledSeen_ = false;  // OnEnable delivered and not yet matched by OnDisable
  bool destroyed_ = false;
  uint8_t moments_ = 0xff;  // kMoment* bits
  uint64_t registryIndex_ = 0;
};

// The per-frame moments a component class overrides.
inline constexpr uint8_t kMomentUpdate = 1;
inline constexpr uint8_t kMomentLateUpdate = 2;
inline constexpr uint8_t kMomentFixedUpdate = 4;

// Which of the per-frame moments class T overrides, known when it is compiled: a member that is
// still Component's own costs the frame nothing. When the member cannot be named from here (an
// override that is not public, an overload) the moment is kept, to be safe.
template <class T>
constexpr uint8_t MomentsOf() {
  uint8_t m = 0;
  if constexpr (requires { &T::Update; }) {
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kMomentUpdate;
  } else {
    m |= kMomentUpdate;
  }
  if constexpr (requires { &T::LateUpdate; }) {
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
      m |= kMomentLateUpdate;
  } else {
    m |= kMomentLateUpdate;
  }
  if constexpr (requires { &T::FixedUpdate; }) {
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)(double)>)
      m |= kMomentFixedUpdate;
  } else {
    m |= kMomentFixedUpdate;
  }
  return m;
}

// One entry of a component's table of operations reachable by name.
template <class T>
struct Operation {
  std::string_view name;
  void (T::*fn)();
};

template <class T, size_t N>
bool InvokeFrom(T* self, std::string_view name, const Operation<T> (&table)[N]) {
  for (const auto& op : table)
    if (op.name == name) {
      (self->*op.fn)();
      return true;
    }
  return false;
}

// Declares the table of operations a component class offers by name.
#define TETHERED_OPERATIONS(Class, ...)                                          \
  bool InvokeOperation(std::string_view name) override {                         \
    static constexpr ::tethered::Operation<Class> kOperations[] = {__VA_ARGS__}; \
    return ::tethered::InvokeFrom(this, name, kOperations);                      \
  }

template <class T>
T* GameObject::GetComponentInChildren() const {
  if (auto* t = GetComponent<T>()) return t;
  for (auto* c : children_)
    if (auto* t = c->GetComponentInChildren<T>()) return t;
  return nullptr;
}

}  // namespace tethered
