#pragma once
// Engine systems: the modules (input, physics, tweens, interface, sound, rendering) that take
// part in every frame. A frame runs these phases in order; within a phase, systems run in the
// order they were added, after the components' own moment of that phase:
//   Input       BeginFrame: touches to pointer presses, scripted presses, window input
//   FixedStep   per fixed step: components' FixedUpdate, then each system's FixedStep (physics)
//   Update      pending Starts, components' Update, then each system's Update
//   Timers      delayed calls and routine steps that are due (the engine's scheduler)
//   Animation   Animate: tweens, cross-fades
//   LateUpdate  components' LateUpdate, then each system's LateUpdate
//   Output      EndFrame: sound clock, rendering, notifications
// then destruction and a requested scene load.
namespace tethered {

class Engine;

enum class Phase { Input, FixedStep, Update, Timers, Animation, LateUpdate, Output };

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame(Engine&) {}
  virtual void FixedStep(Engine&, double /*dt*/) {}
  virtual void Update(Engine&) {}
  virtual void Animate(Engine&) {}
  virtual void LateUpdate(Engine&) {}
  virtual void EndFrame(Engine&) {}
  virtual void BeforeSceneUnload(Engine&) {}
};

}  // namespace tethered
