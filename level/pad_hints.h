#pragma once
// The pad's buttons beside the on-screen controls they stand for, named as the pad in hand
// names them ("RT", "R2", "ZR"), while a pad is in use; they go the moment a key, click or touch
// is used instead.
#include <string>
#include <vector>

#include "platform/gamepad.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "shell/control_bindings.h"

namespace tethered {

class PadHints : public Component {
 public:
  struct Hint {
    Ref<GameObject> badge;  // shown and hidden
    Ref<Text> label;
    std::vector<PadButton> buttons;  // their labels, one space apart
    std::string before, after;       // around them: the stick's direction
    // When set, `buttons` are these actions' pad buttons as bound (the first of each).
    std::vector<DriveAction> actions;
  };
  std::vector<Hint> hints;

  static std::string Caption(const GamepadSystem& pads, const Hint& hint);
  void Update() override;

 private:
  bool shown_ = false;
  bool first_ = true;
  PadStyle style_ = PadStyle::Xbox;
};

}  // namespace tethered
