#pragma once
// What the keys and a game controller do in the game. In a menu (any page with the focus ring,
// a level's pages too) the arrows, the d-pad and a flick of the stick move the focus, Enter and
// the pad's A press it, Escape and B go back; in a level the same directions drive, the
// triggers and the stick drive in proportion, the shoulders change gear and start pauses. A pad
// pulled out while a level is played pauses it.
#include "app/tilt_steering.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "runtime/window/window.h"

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
  enum Direction { kUp, kDown, kLeft, kRight };
  // A direction held or let go: in a menu a move of the focus, in a level a driving key.
  void Point(Direction d, bool down, bool* held);
  void ShiftGear(int step);

  Engine& engine_;
  bool keys_[4] = {};
  bool dpad_[4] = {};
  PadAxes axes_;
  bool axesFresh_ = false;       // a pad is plugged in and sent its axes
  int stickX_ = 0, stickY_ = 0;  // the last flick of the stick, for the menu
  TiltSteering tilt_;
  bool sentAnalog_ = false;  // the last frame gave the analog controls something
};

}  // namespace tethered::app
