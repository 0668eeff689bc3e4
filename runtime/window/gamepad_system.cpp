/*
 * Names the pad's buttons and drives its rumble. One set of names is looked up in both directions,
 * and a second set of labels follows the style of the connected pad; all the tables share
 * PadButton's value as their index. Rumble requests pass through a strength check before they
 * reach the function given to SetRumbleMeans.
 */
#include <algorithm>
#include <array>

#include "platform/gamepad.h"

namespace tethered {

namespace {

// The order must follow PadButton, since the lookups cast between enum and index both ways. A list
// left too short would still compile, with empty names at its end.
constexpr std::array<std::string_view, kPadButtonCount> kNames = {"a",
                                                                  "b",
                                                                  "x",
                                                                  "y",
                                                                  "back",
                                                                  "guide",
                                                                  "start",
                                                                  "leftstick",
                                                                  "rightstick",
                                                                  "leftshoulder",
                                                                  "rightshoulder",
                                                                  "dpup",
                                                                  "dpdown",
                                                                  "dpleft",
                                                                  "dpright",
                                                                  "lefttrigger",
                                                                  "righttrigger"};

// By place on the pad, in PadButton's order.
constexpr std::array<std::string_view, kPadButtonCount> kXbox = {
    "A",  "B",  "X",  "Y",    "View", "Guide", "Menu", "LS", "RS",
    "LB", "RB", "Up", "Down", "Left", "Right", "LT",   "RT"};
constexpr std::array<std::string_view, kPadButtonCount> kPlayStation = {
    "Cross", "Circle", "Square", "Triangle", "Share", "PS",    "Options", "L3", "R3",
    "L1",    "R1",     "Up",     "Down",     "Left",  "Right", "L2",      "R2"};
// Nintendo's face letters sit the other way round: the bottom button is B.
constexpr std::array<std::string_view, kPadButtonCount> kNintendo = {
    "B", "A", "Y",  "X",    "-",    "Home",  "+",  "LS", "RS",
    "L", "R", "Up", "Down", "Left", "Right", "ZL", "ZR"};

}  // namespace

std::string_view PadButtonName(PadButton button) {
  const auto i = static_cast<size_t>(button);
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

// The match is exact, case included: "a" finds a button, "A" gives nullopt.
std::optional<PadButton> PadButtonNamed(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<PadButton>(i);
  return std::nullopt;
}

// Index 0 reads "Cross" on PlayStation, "B" on Nintendo and "A" for any other style; a value past
// the tables gives an empty string.
std::string GamepadSystem::Label(PadButton button) const {
  const auto i = static_cast<size_t>(button);
  if (i >= kNames.size()) return {};
  const auto& labels = style_ == PadStyle::PlayStation ? kPlayStation
                       : style_ == PadStyle::Nintendo  ? kNintendo
                                                       : kXbox;
  return std::string(labels[i]);
}

void GamepadSystem::Rumble(float low, float high, double seconds) {
  // A request refused here leaves the running rumble's strength and end time as they were.
  if (!rumble_ || !InUse() || seconds <= 0) return;
  low = std::clamp(low, 0.f, 1.f), high = std::clamp(high, 0.f, 1.f);
  // The stronger motor stands for the whole rumble. If 0.8 runs until 10.5, a 0.3 at 10.2 is
  // dropped, but another 0.8 replaces it and sets a new end, even an earlier one.
  const float strength = std::max(low, high);
  const double now = engine_.time().unscaledTime;
  // A knock during the snap's long rumble would cut it short.
  if (now < rumbleUntil_ && strength < rumbleStrength_) return;
  rumbleStrength_ = strength;
  rumbleUntil_ = now + seconds;
  rumble_(low, high, seconds);
}

// A negative count is taken as none. Losing the last pad clears inUse_, but gaining one does not
// set it here.
void GamepadSystem::SetConnected(int count, PadStyle style) {
  connected_ = std::max(count, 0);
  style_ = style;
  if (connected_ == 0) inUse_ = false;
}

// An empty function turns rumble off, as Rumble tests for it before calling.
void GamepadSystem::SetRumbleMeans(std::function<void(float, float, double)> means) {
  rumble_ = std::move(means);
}

}  // namespace tethered
