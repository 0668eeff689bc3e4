#pragma once
// Game controllers through SDL's game controller interface, whose mapping database (SDL's own,
// and SDL_GAMECONTROLLERCONFIG where a player sets it) gives every known pad the standard
// layout. Pads come and go while the game runs; the one that gave the last input is the one in
// use, whose stick and triggers drive and whose motors rumble.
#include <SDL2/SDL.h>

#include <vector>

#include "platform/engine.h"
#include "platform/gamepad.h"
#include "runtime/window/window.h"

namespace tethered {

class PadInput {
 public:
  static constexpr float kStickDeadZone = kPadStickDeadZone;
  static constexpr float kTriggerDeadZone = kPadTriggerDeadZone;

  PadInput(Engine& engine, const WindowOptions& options) : engine_(engine), o_(options) {}
  ~PadInput();
  PadInput(const PadInput&) = delete;
  PadInput& operator=(const PadInput&) = delete;

  // True when the event was a pad's, and so taken here.
  bool Handle(const SDL_Event& event);
  // Another kind of input came: the pad is no longer in use (its hints go).
  void OtherInput();
  // After the frame's events: the analog controls to the app.
  void EndOfEvents();
  void CloseAll();

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    PadAxes axes;
    bool leftTriggerDown = false, rightTriggerDown = false;
  };
  Pad* Find(SDL_JoystickID id);
  void Plug(int deviceIndex);
  void Unplug(SDL_JoystickID id);
  void Use(Pad& pad);
  void Axis(Pad& pad, const SDL_ControllerAxisEvent& axis);
  void Send(PadEvent event);
  void Publish();

  Engine& engine_;
  const WindowOptions& o_;
  std::vector<Pad> pads_;
  SDL_JoystickID active_ = -1;
  bool inUse_ = false;
};

}  // namespace tethered
