#pragma once
// A broadcast with any number of listeners. Listeners added or removed during a broadcast take
// effect from the next one.
#include <functional>
#include <utility>
#include <vector>

namespace tethered {

template <class... Args>
class Signal {
 public:
  using Id = int;
  Id Subscribe(std::function<void(Args...)> f) {
    listeners_.emplace_back(++nextId_, std::move(f));
    return nextId_;
  }
  void Unsubscribe(Id id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->first == id) {
        listeners_.erase(it);
        return;
      }
  }
  void Emit(Args... args) const {
    auto copy = listeners_;
    for (auto& [id, f] : copy) f(args...);
  }
  size_t Size() const { return listeners_.size(); }
  void Clear() { listeners_.clear(); }

 private:
  std::vector<std::pair<Id, std::function<void(Args...)>>> listeners_;
  Id nextId_ = 0;
};

}  // namespace tethered
