#include "app/player_input.h"

#include <cmath>
#include <optional>

#include "frontend/key_focus.h"
#include "frontend/quit_prompt.h"
#include "level/game_manager.h"
#include "platform/gamepad.h"
#include "shell/back_navigation.h"

namespace tethered::app {

namespace {

// How far the stick goes before it counts as a flick in a menu, and back before the next one.
constexpr float kFlick = 0.6f;
constexpr float kFlickRearm = 0.3f;

int Flick(float v, int was) {
  if (std::fabs(v) >= kFlick) return v > 0 ? 1 : -1;
  if (std::fabs(v) < kFlickRearm) return 0;
  return was;
}

std::optional<FocusMove> MoveOfKey(tethered::Key k) {
  switch (k) {
    case tethered::Key::Up:
      return FocusMove::Up;
    case tethered::Key::Down:
      return FocusMove::Down;
    case tethered::Key::Left:
      return FocusMove::Left;
    case tethered::Key::Right:
      return FocusMove::Right;
    default:
      return std::nullopt;
  }
}

std::optional<FocusMove> MoveOfButton(PadButton b) {
  switch (b) {
    case PadButton::DpadUp:
      return FocusMove::Up;
    case PadButton::DpadDown:
      return FocusMove::Down;
    case PadButton::DpadLeft:
      return FocusMove::Left;
    case PadButton::DpadRight:
      return FocusMove::Right;
    default:
      return std::nullopt;
  }
}

bool IsTrigger(PadButton b) { return b == PadButton::LeftTrigger || b == PadButton::RightTrigger; }

}  // namespace

void PlayerInput::Key(const KeyEvent& k) {
  ControlBindings& bindings = ControlBindings::Of(engine_);
  if (k.down && !k.repeat && bindings.OfferKey(k.code)) return;
  // The menus' keys come first, and only a page with the focus ring takes them.
  if (auto move = MoveOfKey(k.key); move && k.down && KeyFocus::Move(engine_, *move)) return;
  if (k.key == tethered::Key::Enter) {
    if (k.down && !k.repeat) KeyFocus::Press(engine_);
    return;
  }
  if (k.key == tethered::Key::Escape) {
    if (k.down && !k.repeat) BackOrAskToQuit(engine_);
    return;
  }
  if (!k.down) {
    if (auto it = heldKeys_.find(k.code); it != heldKeys_.end()) {
      const DriveAction a = it->second;
      heldKeys_.erase(it);
      Drive(a, false, false);
    }
    return;
  }
  if (auto action = bindings.KeyAction(k.code)) {
    heldKeys_[k.code] = *action;
    Drive(*action, true, k.repeat);
  }
}

void PlayerInput::Drive(DriveAction action, bool down, bool repeat) {
  if (!down || repeat) return;
  switch (action) {
    case DriveAction::GearUp:
      ShiftGear(+1);
      break;
    case DriveAction::GearDown:
      ShiftGear(-1);
      break;
    case DriveAction::Pause:
      // Pauses, and on the pause page resumes; only in a level.
      StartButton(engine_);
      break;
    default:
      break;  // held: BeginFrame hands it on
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
    heldButtons_.clear();
    // Whoever held it can no longer drive: the level waits on its pause page.
    PauseLevel(engine_);
    return;
  }
  ControlBindings& bindings = ControlBindings::Of(engine_);
  if (e.down && bindings.OfferPad(e.button)) return;
  if (e.down) {
    // The menus' buttons first, as for the keys.
    if (auto move = MoveOfButton(e.button); move && KeyFocus::Move(engine_, *move)) return;
    switch (e.button) {
      case PadButton::A:
        if (KeyFocus::Press(engine_)) return;
        break;
      case PadButton::B:
        BackOrAskToQuit(engine_);
        return;
      case PadButton::Start:
        // In a menu start presses, as A does; in a level it is a binding (pause, by default).
        if (!GameManager::_instance.get()) {
          KeyFocus::Press(engine_);
          return;
        }
        break;
      default:
        break;
    }
  }
  std::optional<DriveAction> action = bindings.PadAction(e.button);
  // A trigger on a pedal drives by how far it is pressed (BeginFrame), not as a button.
  if (action && IsTrigger(e.button) &&
      (*action == DriveAction::Gas || *action == DriveAction::Brake))
    return;
  if (!e.down) {
    if (auto it = heldButtons_.find(e.button); it != heldButtons_.end()) {
      const DriveAction a = it->second;
      heldButtons_.erase(it);
      Drive(a, false, false);
    }
    return;
  }
  if (action) {
    heldButtons_[e.button] = *action;
    Drive(*action, true, false);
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

bool PlayerInput::Held(DriveAction action) const {
  for (const auto& [key, a] : heldKeys_)
    if (a == action) return true;
  for (const auto& [button, a] : heldButtons_)
    if (a == action) return true;
  return false;
}

float PlayerInput::Trigger(DriveAction action) const {
  const ControlBindings& b = ControlBindings::Of(engine_);
  float v = 0;
  if (b.PadBound(action, PadButton::RightTrigger)) v = std::max(v, axes_.rightTrigger);
  if (b.PadBound(action, PadButton::LeftTrigger)) v = std::max(v, axes_.leftTrigger);
  return v;
}

void PlayerInput::BeginFrame(Engine& engine) {
  VehicleSystem& v = VehicleSystem::Of(engine);
  v.SetKeyboardInput({.gas = Held(DriveAction::Gas),
                      .brake = Held(DriveAction::Brake),
                      .left = Held(DriveAction::Left),
                      .right = Held(DriveAction::Right)});
  // The analog side only while a pad sends its axes or the device's lean steers, and once more
  // at rest when they stop: with neither, whoever else drives the analog controls (the built-in
  // novice with its pad) is left alone.
  const float tilt = tilt_.Update(engine);
  if (axesFresh_ || tilt_.Steering()) {
    AnalogDriveInput a;
    if (axesFresh_)
      a = {.gas = Trigger(DriveAction::Gas),
           .brake = Trigger(DriveAction::Brake),
           .steer = axes_.leftX};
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
