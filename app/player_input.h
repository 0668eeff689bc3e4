#pragma once
// What the keys and a game controller do in the game. On any page with the focus ring (the
// menus, and a level's pause, result and instruction pages) the arrows (and WASD), the d-pad and
// a flick of the stick move the focus, Enter and the pad's A press it, Escape and B go back;
// those never change. In a level the keys and buttons bound to the driving actions
// (shell/control_bindings.h) drive: a trigger bound to gas or brake in proportion, the left stick
// always steers. A pad pulled out while a level is played pauses it. While the controls page
// waits for a key or button, the next one goes to it first.
#include <map>
#include <string>

#include "app/tilt_steering.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "runtime/window/window.h"
#include "shell/control_bindings.h"

namespace tethered::app {

class PlayerInput : public EngineSystem {
 public:
  explicit PlayerInput(Engine& engine) : engine_(engine) {}

  void Key(const KeyEvent& key);
  void Pad(const PadEvent& pad);
  void Axes(const PadAxes& axes);
  // Hands what is held to the driving controls.
  void BeginFrame(Engine& engine) override;
  const TiltSteering& Tilt() const { return tilt_; }

 private:
  // A bound key or button pressed or let go: held for the pedals and steering, once for the
  // gear and pause.
  void Drive(DriveAction action, bool down, bool repeat);
  void ShiftGear(int step);
  bool Held(DriveAction action) const;
  float Trigger(DriveAction action) const;

  Engine& engine_;
  // What each held key (by its stored name) or button drives, as it was bound when pressed.
  std::map<std::string, DriveAction> heldKeys_;
  std::map<PadButton, DriveAction> heldButtons_;
  PadAxes axes_;
  bool axesFresh_ = false;       // a pad is plugged in and sent its axes
  int stickX_ = 0, stickY_ = 0;  // the last flick of the stick, for the menu
  TiltSteering tilt_;
  bool sentAnalog_ = false;  // the last frame gave the analog controls something
};

}  // namespace tethered::app
