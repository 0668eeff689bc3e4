#pragma once
// A reference that knows when its target is gone: held across frames by timers, tweens,
// routines and the game's class-wide instances.
#include <memory>

namespace tethered {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const std::shared_ptr<T>& p) : p_(p) {}
  template <class U>
  Ref(const Ref<U>& o) : p_(o.weak()) {}

  // The target, or null once it has been destroyed (or was never set).
  T* get() const {
    auto s = p_.lock();
    if (!s || s->IsDestroyed()) return nullptr;
    return s.get();
  }
  bool alive() const { return get() != nullptr; }
  explicit operator bool() const { return alive(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  // True when both name the same target, alive or not.
  bool Same(const Ref& o) const { return !p_.owner_before(o.p_) && !o.p_.owner_before(p_); }
  const std::weak_ptr<T>& weak() const { return p_; }
  void reset() { p_.reset(); }

 private:
  std::weak_ptr<T> p_;
};

}  // namespace tethered
