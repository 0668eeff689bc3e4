#pragma once
// The player's input as SDL reports it, turned into the game's: keys into KeyEvents for the app,
// the mouse into one finger and each touch into a finger of its own for the interface, placed in
// the drawable's pixels from its bottom-left, game controllers (runtime/window/pad_input.h) and
// the accelerometer (runtime/window/tilt_input.h).
#include <SDL2/SDL.h>

#include <map>

#include "platform/engine.h"
#include "runtime/window/pad_input.h"
#include "runtime/window/tilt_input.h"
#include "runtime/window/window.h"

namespace tethered {

KeyEvent MapKey(const SDL_KeyboardEvent& key);

class InputMap {
 public:
  InputMap(Engine& engine, const WindowOptions& options)
      : engine_(engine), o_(options), pads_(engine, options), tilt_(engine, options) {}

  // The drawable's size in pixels and the window's in SDL's points, which differ on high-density
  // screens.
  void SetGeometry(int drawW, int drawH, int winW, int winH);
  // True when the event was input, and so taken here.
  bool Handle(const SDL_Event& event);
  PadInput& Pads() { return pads_; }
  TiltInput& Tilt() { return tilt_; }

 private:
  Vec2 MousePos(int x, int y) const;
  Vec2 FingerPos(float x, float y) const;

  static constexpr int kMouseFinger = 0;
  Engine& engine_;
  const WindowOptions& o_;
  int drawW_ = 1, drawH_ = 1, winW_ = 1, winH_ = 1;
  bool mouseDown_ = false;
  std::map<SDL_FingerID, int> fingers_;
  int nextFinger_ = 1;
  PadInput pads_;
  TiltInput tilt_;
};

}  // namespace tethered
