#pragma once
// Runs every tween requested through platform/tween.h. A client of the engine's clock.
#include <memory>

#include "platform/engine.h"
#include "platform/tween.h"

namespace tethered {

// An engine system of the animation phase.
class TweenManager : public EngineSystem {
 public:
  explicit TweenManager(Engine& engine);
  ~TweenManager() override;
  void Animate(Engine& engine) override { Advance(engine.time()); }
  // Advances every tween by this frame's scaled or unscaled time; completions run here.
  void Advance(const Time& time);
  void StopAll(GameObject& target);
  int Count(const GameObject& target) const;
  size_t Size() const;  // live tweens in all

  enum class Op { MoveTo, MoveFrom, RotateTo, ScaleTo, ScaleFrom, ScaleBy, FadeTo };
  // What the tween:: requests come down to. Safe to call from completions and from any
  // component moment; a request with no delay and no time finishes before it returns.
  void Request(Op op, GameObject& target, const tween::Args& args);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tethered
