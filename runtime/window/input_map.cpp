/*
 * Turns each SDL event into what the game takes in. Pads and tilt get the first look at it, then
 * keys become KeyEvents for the app's callback, and the mouse and touches become numbered fingers
 * injected into the interface. Positions are scaled by the sizes SetGeometry stored, so it must be
 * called again whenever the window or its drawable changes size. Handle also answers true for
 * input it drops, such as a right click.
 */
#include "runtime/window/input_map.h"

#include <algorithm>

#include "platform/ui.h"

namespace tethered {

KeyEvent MapKey(const SDL_KeyboardEvent& k) {
  KeyEvent e;
  e.down = k.type == SDL_KEYDOWN;
  e.repeat = k.repeat != 0;
  e.name = SDL_GetKeyName(k.keysym.sym);
  if (const char* code = SDL_GetScancodeName(k.keysym.scancode)) e.code = code;
  // Chosen by the key's place, not its letter: on a French layout the key where W sits still gives
  // Up, though its name reads Z.
  switch (k.keysym.scancode) {
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_W:
      e.key = Key::Up;
      break;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_S:
      e.key = Key::Down;
      break;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_A:
      e.key = Key::Left;
      break;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_D:
      e.key = Key::Right;
      break;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK:
      e.key = Key::Escape;
      break;
    case SDL_SCANCODE_SPACE:
      e.key = Key::Space;
      break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      e.key = Key::Enter;
      break;
    default:
      e.key = Key::Other;
  }
  return e;
}

void InputMap::SetGeometry(int drawW, int drawH, int winW, int winH) {
  // At least 1, since MousePos divides by the window's size and a window may report zero.
  drawW_ = std::max(drawW, 1), drawH_ = std::max(drawH, 1);
  winW_ = std::max(winW, 1), winH_ = std::max(winH, 1);
}

Vec2 InputMap::MousePos(int x, int y) const {
  // With a 2000x1000 drawable on a 1000x500 window, the mouse at (250, 100) lands at (500, 800).
  return Vec2{static_cast<float>(x) * drawW_ / winW_,
              static_cast<float>(drawH_) - static_cast<float>(y) * drawH_ / winH_};
}

Vec2 InputMap::FingerPos(float x, float y) const {
  return Vec2{x * static_cast<float>(drawW_), (1 - y) * static_cast<float>(drawH_)};
}

bool InputMap::Handle(const SDL_Event& ev) {
  if (pads_.Handle(ev) || tilt_.Handle(ev)) return true;
  UISystem& ui = engine_.Get<UISystem>();
  // A key, click or touch puts the pad down: its hints give way to the keys' and the screen's.
  if (ev.type == SDL_KEYDOWN || ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_FINGERDOWN)
    pads_.OtherInput();
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (o_.onKey) o_.onKey(MapKey(ev.key));
      return true;
    case SDL_MOUSEBUTTONDOWN:
      // SDL can repeat a touch as a mouse event; the touch itself already comes as a finger, so
      // taking both would press twice.
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return true;
      mouseDown_ = true;
      ui.InjectTouch(kMouseFinger, MousePos(ev.button.x, ev.button.y), TouchPhase::Began);
      return true;
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return true;
      ui.InjectTouch(kMouseFinger, MousePos(ev.motion.x, ev.motion.y), TouchPhase::Moved);
      return true;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT ||
          !mouseDown_)
        return true;
      mouseDown_ = false;
      ui.InjectTouch(kMouseFinger, MousePos(ev.button.x, ev.button.y), TouchPhase::Ended);
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const auto& f = ev.tfinger;
      if (f.touchId == SDL_MOUSE_TOUCHID) return true;
      auto it = fingers_.find(f.fingerId);
      if (ev.type == SDL_FINGERDOWN) {
        // Numbers start at 1, clear of kMouseFinger, and keep rising, so a new touch does not
        // inherit an ended one's number.
        if (it == fingers_.end()) it = fingers_.emplace(f.fingerId, nextFinger_++).first;
        ui.InjectTouch(it->second, FingerPos(f.x, f.y), TouchPhase::Began);
      } else if (it != fingers_.end()) {
        const bool up = ev.type == SDL_FINGERUP;
        ui.InjectTouch(it->second, FingerPos(f.x, f.y), up ? TouchPhase::Ended : TouchPhase::Moved);
        if (up) fingers_.erase(it);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tethered
