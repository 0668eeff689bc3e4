#include "app/player_input.h"

#include <cmath>

#include "frontend/key_focus.h"
#include "frontend/quit_prompt.h"
#include "level/game_manager.h"
#include "platform/gamepad.h"
#include "shell/back_navigation.h"

namespace tethered::app {

namespace {

constexpr FocusMove kMoves[] = {FocusMove::Up, FocusMove::Down, FocusMove::Left, FocusMove::Right};
// How far the stick goes before it counts as a flick in a menu, and back before the next one.
constexpr float kFlick = 0.6f;
constexpr float kFlickRearm = 0.3f;

int Flick(float v, int was) {
  if (std::fabs(v) >= kFlick) return v > 0 ? 1 : -1;
  if (std::fabs(v) < kFlickRearm) return 0;
  return was;
}

}  // namespace

void PlayerInput::Point(Direction d, bool down, bool* held) {
  // In the menu the directions move through the buttons; in a level they drive.
  if (down && KeyFocus::Move(engine_, kMoves[d])) return;
  held[d] = down;
}

void PlayerInput::Key(const KeyEvent& k) {
  switch (k.key) {
    case tethered::Key::Up:
      Point(kUp, k.down, keys_);
      break;
    case tethered::Key::Down:
      Point(kDown, k.down, keys_);
      break;
    case tethered::Key::Left:
      Point(kLeft, k.down, keys_);
      break;
    case tethered::Key::Right:
      Point(kRight, k.down, keys_);
      break;
    case tethered::Key::Enter:
      if (k.down && !k.repeat) KeyFocus::Press(engine_);
      break;
    case tethered::Key::Escape:
      if (k.down && !k.repeat) BackOrAskToQuit(engine_);
      break;
    default:
      break;
  }
}

void PlayerInput::ShiftGear(int step) {
  VehicleSystem& v = VehicleSystem::Of(engine_);
  if (!GameManager::_instance.get() || !v.PlayerMayDrive()) return;
  constexpr Gear kOrder[] = {Gear::Reverse, Gear::Neutral, Gear::Forward};
  int at = 0;
  while (at < 2 && kOrder[at] != v.CurrentGear()) ++at;
  const int to = std::clamp(at + step, 0, 2);
  v.NotifyControlPressed();
  if (to != at) v.SelectGear(kOrder[to]);
}

void PlayerInput::Pad(const PadEvent& e) {
  if (e.kind == PadEvent::Kind::Plugged) return;
  if (e.kind == PadEvent::Kind::Unplugged) {
    axes_ = {};
    for (bool& d : dpad_) d = false;
    // Whoever held it can no longer drive: the level waits on its pause page.
    PauseLevel(engine_);
    return;
  }
  switch (e.button) {
    case PadButton::DpadUp:
      Point(kUp, e.down, dpad_);
      break;
    case PadButton::DpadDown:
      Point(kDown, e.down, dpad_);
      break;
    case PadButton::DpadLeft:
      Point(kLeft, e.down, dpad_);
      break;
    case PadButton::DpadRight:
      Point(kRight, e.down, dpad_);
      break;
    case PadButton::A:
      if (e.down) KeyFocus::Press(engine_);
      break;
    case PadButton::B:
      if (e.down) BackOrAskToQuit(engine_);
      break;
    case PadButton::Start:
      // In a level it pauses and resumes; in a menu it presses, as A does.
      if (e.down && GameManager::_instance.get())
        StartButton(engine_);
      else if (e.down)
        KeyFocus::Press(engine_);
      break;
    case PadButton::RightShoulder:
      if (e.down) ShiftGear(+1);
      break;
    case PadButton::LeftShoulder:
      if (e.down) ShiftGear(-1);
      break;
    default:
      break;
  }
}

void PlayerInput::Axes(const PadAxes& a) {
  axes_ = a;
  axesFresh_ = true;
  const int x = Flick(a.leftX, stickX_), y = Flick(a.leftY, stickY_);
  if (x != stickX_ && x != 0) KeyFocus::Move(engine_, x > 0 ? FocusMove::Right : FocusMove::Left);
  if (y != stickY_ && y != 0) KeyFocus::Move(engine_, y > 0 ? FocusMove::Up : FocusMove::Down);
  stickX_ = x, stickY_ = y;
}

void PlayerInput::BeginFrame(Engine& engine) {
  VehicleSystem& v = VehicleSystem::Of(engine);
  v.SetKeyboardInput({.gas = keys_[kUp] || dpad_[kUp],
                      .brake = keys_[kDown] || dpad_[kDown],
                      .left = keys_[kLeft] || dpad_[kLeft],
                      .right = keys_[kRight] || dpad_[kRight]});
  // The analog side only while a pad sends its axes or the device's lean steers, and once more
  // at rest when they stop: with neither, whoever else drives the analog controls (the built-in
  // novice with its pad) is left alone.
  const float tilt = tilt_.Update(engine);
  if (axesFresh_ || tilt_.Steering()) {
    AnalogDriveInput a;
    if (axesFresh_)
      a = {.gas = axes_.rightTrigger, .brake = axes_.leftTrigger, .steer = axes_.leftX};
    // The stick, while the thumb turns it, wins over the lean: whichever the player touches.
    if (a.steer == 0) a.steer = tilt;
    v.SetAnalogInput(a);
    sentAnalog_ = true;
  } else if (sentAnalog_) {
    v.SetAnalogInput({});
    sentAnalog_ = false;
  }
  axesFresh_ = false;
}

}  // namespace tethered::app
