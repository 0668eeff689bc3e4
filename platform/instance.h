#pragma once
// The game's class-wide names for its managers (`GameManager::_instance`): views of the running
// engine's registry, so a manager is found the same way as any service (`engine.Find<T>()`) and
// there is no second copy to go stale between scenes or engines.
#include "platform/engine.h"
#include "platform/ref.h"

namespace tethered {

// A component registered with `engine().Provide(refAs<T>())`: null once it is destroyed.
template <class T>
class Registered {
 public:
  T* get() const { return Engine::FindClassWide<T>(); }
  bool alive() const { return get() != nullptr; }
  explicit operator bool() const { return alive(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  operator Ref<T>() const {
    T* t = get();
    return t ? t->template refAs<T>() : Ref<T>{};
  }
  // Forgets the registered one (tests that build a scene of their own).
  void reset() const {
    if (Engine::HasCurrent()) Engine::Current().Withdraw<T>();
  }
};

// A component registered with `engine().Keep(...)`, whose fields must outlive its scene: `get()`
// still answers once it is destroyed (read fields only), `live()` only while it takes part.
template <class T>
class KeptRegistered {
 public:
  T* get() const { return Engine::FindClassWide<T>(true); }
  T* live() const { return Engine::FindClassWide<T>(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() const {
    if (Engine::HasCurrent()) Engine::Current().Withdraw<T>();
  }
};

}  // namespace tethered
