#include "uimotion/move_ui.h"

namespace tethered {

namespace {
constexpr double kStagger = 0.2;  // seconds between the starts of neighbouring elements
}  // namespace

void MoveUI::OnEnable() {
  if (tweenTypee != TweenType::movable) return;
  for (size_t k = 0; k < button.size(); ++k) {
    GameObject* element = button[k].get();
    if (!element) continue;
    const double delay = static_cast<double>(k + 1) * kStagger;
    tween::Args args{{axis == MoveAxis::X ? "x" : "y", axis == MoveAxis::X ? fromX : fromY},
                     {"time", time},
                     {"delay", delay},
                     {"islocal", true},
                     {"easetype", easetype}};
    if (unscaledTime) {
      args.emplace_back("ignoretimescale", true);
      args.emplace_back("unscaleddelay", true);
    }
    if (axis == MoveAxis::X || axis == MoveAxis::Y) tween::MoveFrom(*element, args);
  }
}

void MoveUI::OnDisable() {
  if (tweenTypee != TweenType::movable || axis != MoveAxis::X || button.empty()) return;
  // The next slide-in takes the first element's place as its resting point, so it is put there.
  if (GameObject* first = button[0].get())
    first->transform().SetLocalPosition({0, static_cast<float>(fromY), 0});
}

}  // namespace tethered
