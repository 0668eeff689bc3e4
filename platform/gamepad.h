#pragma once
// Game controllers as the game sees them: whether one is plugged in and in use (its last input
// came after any key, click or touch), what its buttons are called on the pad in hand, and
// rumble. The window feeds it; headless, no pad is ever there and rumble goes nowhere.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace tethered {

// The buttons of a pad in the standard layout (the face buttons by place: A is the bottom one),
// with the triggers past half way counted as buttons too.
enum class PadButton {
  A,
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  LeftTrigger,
  RightTrigger,
};
inline constexpr int kPadButtonCount = 17;

// The stable names, as stored in preferences: "a", "start", "dpup", "lefttrigger", ...
std::string_view PadButtonName(PadButton button);
std::optional<PadButton> PadButtonNamed(std::string_view name);

// How far a stick or a trigger goes before it counts, of its travel: a worn stick at rest does not
// steer by itself.
inline constexpr float kPadStickDeadZone = 0.2f;
inline constexpr float kPadTriggerDeadZone = 0.05f;
// Past the dead zone a stick or trigger reads from 0, so the whole travel beyond it is still there.
float DeadZoned(float value, float deadZone);

// Whose labels the buttons carry.
enum class PadStyle { Xbox, PlayStation, Nintendo };

class GamepadSystem : public EngineSystem {
 public:
  explicit GamepadSystem(Engine& engine) : engine_(engine) {}
  static GamepadSystem& Of(Engine& engine) { return engine.Get<GamepadSystem>(); }

  int Connected() const { return connected_; }  // pads plugged in
  bool InUse() const { return connected_ > 0 && inUse_; }
  PadStyle Style() const { return style_; }
  // What the pad in use prints on the button: "A", "Cross", "RT", "L2", "ZR", "Menu"...
  std::string Label(PadButton button) const;
  // Both motors from 0 to 1 for `seconds`, where the pad in use has them; a stronger rumble
  // while one runs replaces it, a weaker one is dropped.
  void Rumble(float low, float high, double seconds);

  // The window's side.
  void SetConnected(int count, PadStyle style);
  void SetInUse(bool inUse) { inUse_ = inUse; }
  void SetRumbleMeans(std::function<void(float low, float high, double seconds)> means);

 private:
  Engine& engine_;
  int connected_ = 0;
  bool inUse_ = false;
  PadStyle style_ = PadStyle::Xbox;
  std::function<void(float, float, double)> rumble_;
  double rumbleUntil_ = 0;
  float rumbleStrength_ = 0;
};

}  // namespace tethered
