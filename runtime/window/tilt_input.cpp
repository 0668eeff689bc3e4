#include "runtime/window/tilt_input.h"

#include <string>

#include "platform/log.h"
#include "platform/tilt.h"

namespace tethered {

TiltInput::~TiltInput() { Close(); }

void TiltInput::Open(SDL_Window* window) {
  window_ = window;
#ifdef __EMSCRIPTEN__
  return;  // the page's device orientation (runtime/window/browser.h), not SDL's sensors
#endif
  TiltSensor& tilt = TiltSensor::Of(engine_);
  if (o_.standInTilt) {
    engine_.Get<Log>().Info("tilt: a stand-in sensor held level (no device sensor is read)");
    tilt.SetPresent(true);
    return;
  }
  up_ = SDL_InitSubSystem(SDL_INIT_SENSOR) == 0;
  if (!up_) {
    engine_.Get<Log>().Info(std::string("tilt: no sensors: ") + SDL_GetError());
    tilt.SetPresent(false);
    return;
  }
  // An accelerometer that fails to open is passed over for the next; the first that opens ends the
  // search.
  for (int i = 0; i < SDL_NumSensors() && !sensor_; ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    sensor_ = SDL_SensorOpen(i);
    if (!sensor_) {
      engine_.Get<Log>().Warning(std::string("tilt: cannot open the accelerometer: ") +
                                 SDL_GetError());
      continue;
    }
    id_ = SDL_SensorGetInstanceID(sensor_);
    const char* name = SDL_SensorGetName(sensor_);
    engine_.Get<Log>().Info(std::string("tilt: ") + (name ? name : "an accelerometer"));
  }
  tilt.SetPresent(sensor_ != nullptr);
}

int TiltInput::ScreenTurn() const {
  // Without a window, or when its display cannot be told, the first display answers.
  const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  switch (SDL_GetDisplayOrientation(display < 0 ? 0 : display)) {
    case SDL_ORIENTATION_LANDSCAPE:  // the right side up
      return 90;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED:
      return 180;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
      return 270;
    default:
      return 0;
  }
}

bool TiltInput::Handle(const SDL_Event& ev) {
  if (ev.type != SDL_SENSORUPDATE) return false;
  if (sensor_ && ev.sensor.which == id_)
    TiltSensor::Of(engine_).Feed({ev.sensor.data[0], ev.sensor.data[1], ev.sensor.data[2]},
                                 ScreenTurn());
  return true;
}

// At a turn of 90, ScreenLeanDegrees works from -up.y, which is 0 here, so the lean comes out as 0
// degrees.
void TiltInput::EndOfEvents() {
  // Held level in landscape, as a phone in a player's hands.
  if (o_.standInTilt) TiltSensor::Of(engine_).Feed({SDL_STANDARD_GRAVITY, 0, 0}, 90);
}

// The sensor is closed before its subsystem, and the cleared fields make a repeated call do
// nothing.
void TiltInput::Close() {
  if (sensor_) SDL_SensorClose(sensor_);
  sensor_ = nullptr;
  if (up_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
  up_ = false;
}

}  // namespace tethered
