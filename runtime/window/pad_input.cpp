/*
 * Keeps the open game controllers and turns SDL's controller events into PadEvents, axis readings
 * and the connected and in-use state held by GamepadSystem. One pad at a time is active: a button
 * press, a trigger press or a firm push of the left stick gives a pad that role through Use, and
 * rumble and axes follow it. Presses go to the app as they come, while axes are stored per pad and
 * handed over by EndOfEvents. The rumble callback captures this object, so it is withdrawn when
 * the last pad goes or CloseAll runs.
 */
#include "runtime/window/pad_input.h"

#include <algorithm>
#include <cmath>

namespace tethered {

namespace {

// A trigger counts as a button press past half way, and as let go below a third: a finger
// resting near the middle does not chatter.
constexpr float kTriggerPressed = 0.5f;
constexpr float kTriggerReleased = 0.33f;
// Input that shows the player picked the pad up; a stick or trigger at rest drifts below it.
constexpr float kMoved = 0.3f;

PadStyle StyleOf(SDL_GameController* c) {
  switch (SDL_GameControllerGetType(c)) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
      return PadStyle::PlayStation;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
      return PadStyle::Nintendo;
    default:
      return PadStyle::Xbox;
  }
}

std::optional<PadButton> ButtonOf(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return PadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::DpadRight;
    default:
      return std::nullopt;  // paddles and the like: not part of the standard layout
  }
}

PadEvent Pressed(PadButton button, bool down) {
  PadEvent e;
  e.button = button;
  e.down = down;
  return e;
}

PadEvent Plugging(PadEvent::Kind kind, const char* name) {
  PadEvent e;
  e.kind = kind;
  e.name = name ? name : "";
  return e;
}

// The negative side reaches -32768, which would give slightly less than -1 without the clamp.
float Unit(Sint16 v) { return std::max(-1.f, static_cast<float>(v) / 32767.f); }

}  // namespace

// Rescales what lies beyond the dead zone so that the output starts from 0 at its edge instead of
// jumping. With a dead zone of 0.2, 0.6 becomes 0.4 / 0.8 = 0.5, -0.6 becomes -0.5 and 0.2 becomes
// 0. The dead zone has to be below 1, as the range left over is the divisor.
float DeadZoned(float v, float deadZone) {
  if (!std::isfinite(v)) return 0;
  const float m = std::fabs(v);
  if (m <= deadZone) return 0;
  return std::copysign(std::min((m - deadZone) / (1 - deadZone), 1.f), v);
}

PadInput::~PadInput() { CloseAll(); }

// The pointer leads into pads_, so it must not be kept across a Plug or Unplug, which may move the
// elements.
PadInput::Pad* PadInput::Find(SDL_JoystickID id) {
  for (Pad& p : pads_)
    if (p.id == id) return &p;
  return nullptr;
}

void PadInput::Publish() {
  GamepadSystem& g = GamepadSystem::Of(engine_);
  Pad* active = Find(active_);
  g.SetConnected(static_cast<int>(pads_.size()),
                 active ? StyleOf(active->controller) : PadStyle::Xbox);
  g.SetInUse(inUse_ && active);
}

void PadInput::Plug(int deviceIndex) {
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    engine_.Get<Log>().Warning(std::string("gamepad: cannot open a controller: ") + SDL_GetError());
    return;
  }
  // The added event carries a device index, but later events name the pad by its instance id,
  // which can be asked for here once it is open.
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  if (Find(id)) {  // SDL tells of the pads present at start twice
    // SDL counts opens of the same controller, so this gives back only the second one and the
    // stored handle stays usable.
    SDL_GameControllerClose(c);
    return;
  }
  Pad pad;
  pad.controller = c;
  pad.id = id;
  pads_.push_back(pad);
  // The first pad becomes active but not yet in use: inUse_ waits for real input from it.
  if (active_ < 0) active_ = id;
  const char* name = SDL_GameControllerName(c);
  engine_.Get<Log>().Info(std::string("gamepad: ") + (name ? name : "a controller") +
                          " plugged in");
  // Set with the first pad only; the callback looks up active_ at each call, so it follows a
  // change of pad by itself.
  if (pads_.size() == 1)
    GamepadSystem::Of(engine_).SetRumbleMeans([this](float low, float high, double seconds) {
      Pad* p = Find(active_);
      if (!p) return;
      // Kept between 0 and 10 seconds before the cast to unsigned: 0.25 gives 250 ms, 60 gives
      // 10000 ms.
      const auto ms = static_cast<Uint32>(std::clamp(seconds, 0.0, 10.0) * 1000);
      SDL_GameControllerRumble(p->controller, static_cast<Uint16>(low * 0xFFFF),
                               static_cast<Uint16>(high * 0xFFFF), ms);
    });
  // Published before the event is sent, so an app asking GamepadSystem from its handler finds the
  // new count.
  Publish();
  Send(Plugging(PadEvent::Kind::Plugged, name));
}

void PadInput::Unplug(SDL_JoystickID id) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
  if (it == pads_.end()) return;
  const char* n = SDL_GameControllerName(it->controller);
  // Copied before the controller is closed, because the text belongs to SDL and is still needed
  // for the log and the event.
  const std::string name = n ? n : "";
  const bool wasActive = id == active_;
  SDL_GameControllerClose(it->controller);
  pads_.erase(it);
  if (wasActive) {
    // The pad plugged in earliest of those left takes over, though it is not in use until it gives
    // input.
    active_ = pads_.empty() ? -1 : pads_.front().id;
    inUse_ = false;
  }
  if (pads_.empty()) GamepadSystem::Of(engine_).SetRumbleMeans({});
  engine_.Get<Log>().Info("gamepad: " + (name.empty() ? std::string("a controller") : name) +
                          " unplugged");
  Publish();
  // Only the pad the player holds matters: a second pad pulled out leaves the game running.
  if (wasActive) Send(Plugging(PadEvent::Kind::Unplugged, name.c_str()));
}

void PadInput::Use(Pad& pad) {
  // Worked out before the fields are overwritten. Axis events can call this many times a second,
  // so only a real change is published.
  const bool changed = active_ != pad.id || !inUse_;
  if (active_ != pad.id) {
    // The pad put down lets go of whatever it held.
    if (Pad* old = Find(active_)) old->axes = {};
  }
  active_ = pad.id;
  inUse_ = true;
  if (changed) Publish();
}

void PadInput::OtherInput() {
  if (!inUse_) return;
  // active_ is left alone, so a button held while a key is pressed still has its release sent, and
  // the axes still come from this pad.
  inUse_ = false;
  Publish();
}

void PadInput::Send(PadEvent e) {
  if (o_.onPad) o_.onPad(e);
}

void PadInput::Axis(Pad& pad, const SDL_ControllerAxisEvent& a) {
  const float v = Unit(a.value);
  switch (a.axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      pad.axes.leftX = DeadZoned(v, kStickDeadZone);
      break;
    case SDL_CONTROLLER_AXIS_LEFTY:
      pad.axes.leftY = -DeadZoned(v, kStickDeadZone);  // SDL's y grows downwards
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
      const bool left = a.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
      const float t = DeadZoned(std::max(v, 0.f), kTriggerDeadZone);
      (left ? pad.axes.leftTrigger : pad.axes.rightTrigger) = t;
      bool& down = left ? pad.leftTriggerDown : pad.rightTriggerDown;
      // The threshold depends on the present state: a trigger rising through 0.4 to 0.5 presses at
      // 0.5, stays pressed when it falls back to 0.4, and lets go at 0.3.
      const bool now = down ? t > kTriggerReleased : t >= kTriggerPressed;
      if (now != down) {
        down = now;
        // A press takes the active role for its pad; a release from a pad that is not active is
        // only recorded in its flag.
        if (pad.id == active_ || now) {
          Use(pad);
          Send(Pressed(left ? PadButton::LeftTrigger : PadButton::RightTrigger, now));
        }
      }
      break;
    }
    default:
      // Leaving here also keeps the right stick from making its pad the active one.
      return;  // the right stick has no job
  }
  // Tested on the raw value, before the dead zone rescales it.
  if (std::fabs(v) > kMoved) Use(pad);
}

bool PadInput::Handle(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Plug(ev.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Unplug(ev.cdevice.which);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* p = Find(ev.caxis.which)) Axis(*p, ev.caxis);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* p = Find(ev.cbutton.which);
      const auto button = ButtonOf(ev.cbutton.button);
      if (!p || !button) return true;
      const bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
      // A button let go on a pad put down still ends its press.
      if (down) Use(*p);
      // Unlike a press, a release does not call Use, so it cannot switch pads or put one back in
      // use.
      if (down || p->id == active_) Send(Pressed(*button, down));
      return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYHATMOTION:
    case SDL_JOYBALLMOTION:
      return true;  // the same input again, as a bare joystick
    default:
      return false;
  }
}

// Called once the frame's events are handled, so the app gets one settled reading however many
// axis events came, and gets it even when nothing moved. With no pad open nothing is sent.
void PadInput::EndOfEvents() {
  if (pads_.empty() || !o_.onPadAxes) return;
  const Pad* p = Find(active_);
  o_.onPadAxes(p ? p->axes : PadAxes{});
}

// Has to run while SDL's controller subsystem is still up. A second call, such as the destructor's
// after the window loop closed, finds no pads and leaves the engine untouched. No Unplugged event
// is sent.
void PadInput::CloseAll() {
  for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
  const bool had = !pads_.empty();
  pads_.clear();
  active_ = -1;
  inUse_ = false;
  if (had) {
    GamepadSystem::Of(engine_).SetRumbleMeans({});
    Publish();
  }
}

}  // namespace tethered
