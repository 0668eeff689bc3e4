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

// A strong reference for the few values that must outlive their scene: the target's fields stay
// readable after it has been destroyed. Only `live()` says whether it still takes part.
template <class T>
class Kept {
 public:
  Kept() = default;
  Kept(std::shared_ptr<T> p) : p_(std::move(p)) {}
  T* get() const { return p_.get(); }  // may be destroyed: read fields only
  T* live() const { return p_ && !p_->IsDestroyed() ? p_.get() : nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { p_.reset(); }

 private:
  std::shared_ptr<T> p_;
};

}  // namespace tethered
