#pragma once
// The device's accelerometer through SDL's sensor interface (phones and tablets; a desktop has
// none), turned into the game's tilt readings (platform/tilt.h) in the screen's own axes as
// SDL's display orientation gives them. A stand-in sensor held level can be asked for
// (WindowOptions::standInTilt) to try the settings and take pictures on a machine without one.
#include <SDL2/SDL.h>

#include "platform/engine.h"
#include "runtime/window/window.h"

namespace tethered {

class TiltInput {
 public:
  TiltInput(Engine& engine, const WindowOptions& options) : engine_(engine), o_(options) {}
  ~TiltInput();
  TiltInput(const TiltInput&) = delete;
  TiltInput& operator=(const TiltInput&) = delete;

  // Opens the first accelerometer, once SDL's video is up; tells the game whether there is one.
  void Open(SDL_Window* window);
  // True when the event was a sensor's, and so taken here.
  bool Handle(const SDL_Event& event);
  // After the frame's events: the stand-in's reading.
  void EndOfEvents();
  void Close();

 private:
  int ScreenTurn() const;

  Engine& engine_;
  const WindowOptions& o_;
  SDL_Window* window_ = nullptr;
  SDL_Sensor* sensor_ = nullptr;
  SDL_SensorID id_ = -1;
  bool up_ = false;  // SDL's sensor subsystem started
};

}  // namespace tethered
