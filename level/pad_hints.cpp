/*
 * Compares the pad's use and style with what was last shown and redraws the hints only when they
 * differ. A redraw resolves each hint's actions to buttons, switches its badge and writes its
 * caption.
 */
#include "level/pad_hints.h"

namespace tethered {

std::string PadHints::Caption(const GamepadSystem& pads, const Hint& hint) {
  std::string text = hint.before;
  for (size_t i = 0; i < hint.buttons.size(); ++i) {
    if (i > 0) text += ' ';
    text += pads.Label(hint.buttons[i]);
  }
  text += hint.after;
  return text;
}

void PadHints::Update() {
  const GamepadSystem& pads = GamepadSystem::Of(engine());
  const bool show = pads.InUse();
  // With no pad in use a change of style is ignored; first_ forces one pass so the badges start
  // out right.
  if (!first_ && show == shown_ && (!show || pads.Style() == style_)) return;
  first_ = false;
  shown_ = show;
  style_ = pads.Style();
  const ControlBindings& bindings = ControlBindings::Of(engine());
  for (Hint& h : hints) {
    if (!h.actions.empty()) {
      // Rebuilt from the bindings, Pad1 before Pad2. An action bound to neither adds no button,
      // and a hint left without buttons stays hidden.
      h.buttons.clear();
      for (DriveAction a : h.actions)
        for (BindSlot s : {BindSlot::Pad1, BindSlot::Pad2})
          if (auto b = PadButtonNamed(bindings.Bound(a, s))) {
            h.buttons.push_back(*b);
            break;
          }
    }
    if (GameObject* badge = h.badge.get()) badge->SetActive(show && !h.buttons.empty());
    if (Text* label = h.label.get(); label && show) label->text = Caption(pads, h);
  }
}

}  // namespace tethered
