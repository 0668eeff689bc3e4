#pragma once
// One frame's events: the player's input goes to the input map as it comes, and what the system
// says to the window itself (close, size, focus, sight, the full-screen keys) is gathered for the
// loop to act on once the queue is empty.
#include <functional>
#include <optional>

#include "runtime/window/input_map.h"

namespace tethered {

struct WindowNews {
  bool quit = false;
  int fullScreenToggles = 0;
  std::optional<bool> focused;    // the last word on each, when one came
  std::optional<bool> minimised;  // a browser's hidden tab says so as a hidden window
};

// `resized` runs at once, so the pointer events after a resize are placed on the new size.
WindowNews PumpEvents(InputMap& input, const std::function<void()>& resized);

}  // namespace tethered
