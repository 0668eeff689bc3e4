/*
 * Shows what each drive action is bound to and lets the player start, stop or reset a rebinding.
 * Choose, Reset and Cancel act on ControlBindings, which holds the state, and Redraw then derives
 * captions, colours and the message from it. Update redraws every frame, since a wait can end
 * without a call to this page.
 */
#include "frontend/controls_page.h"

#include "platform/gamepad.h"
#include "platform/keys.h"

namespace tethered {

namespace {
void ShowOnce(const Ref<GameObject>& o, bool shown) {
  // Acts only when the state differs, so redrawing every frame does not set it again.
  if (GameObject* p = o.get(); p && p->ActiveSelf() != shown) p->SetActive(shown);
}
// The d-pad's labels ("Up") read as keys beside the key columns.
bool IsDpad(PadButton b) {
  return b == PadButton::DpadUp || b == PadButton::DpadDown || b == PadButton::DpadLeft ||
         b == PadButton::DpadRight;
}
}  // namespace

void ControlsPage::Awake() {
  engine().Provide(refAs<ControlsPage>());
  for (int a = 0; a < kDriveActionCount; ++a)
    for (int s = 0; s < kBindSlotCount; ++s)
      if (GameObject* b = slots[a][s].button.get())
        if (auto* face = b->GetComponent<Image>()) faces_[a][s] = face->color;
}

void ControlsPage::Open() { gameObject().SetActive(true); }

void ControlsPage::Close() {
  ControlBindings::Of(engine()).CancelWait();
  gameObject().SetActive(false);
}

void ControlsPage::OnEnable() {
  // Remembers the version at opening, so Redraw shows a bindings message only after a change made
  // since then, and the help text until that happens.
  openedAt_ = ControlBindings::Of(engine()).Version();
  const bool keys = KeyboardPresent();
  for (const auto& o : keyColumns) ShowOnce(o, keys);
  Redraw();
}

// A wait left behind would take the next key pressed anywhere.
void ControlsPage::OnDisable() { ControlBindings::Of(engine()).CancelWait(); }

void ControlsPage::Choose(DriveAction action, BindSlot slot) {
  ControlBindings& b = ControlBindings::Of(engine());
  // A key slot is not put into waiting without a keyboard, as no key press could fill it.
  if (IsKeySlot(slot) && !KeyboardPresent()) return;
  // The waiting slot chosen again stops the wait, as a finger's way out.
  if (b.WaitingFor() == std::make_pair(action, slot))
    b.CancelWait();
  else
    b.BeginWait(action, slot);
  Redraw();
}

void ControlsPage::Reset() {
  ControlBindings::Of(engine()).ResetAll();
  Redraw();
}

void ControlsPage::Cancel() {
  ControlBindings::Of(engine()).CancelWait();
  Redraw();
}

void ControlsPage::Update() { Redraw(); }

void ControlsPage::Redraw() {
  ControlBindings& b = ControlBindings::Of(engine());
  const GamepadSystem& pads = GamepadSystem::Of(engine());
  const auto waiting = b.WaitingFor();
  for (int a = 0; a < kDriveActionCount; ++a)
    for (int s = 0; s < kBindSlotCount; ++s) {
      const auto action = static_cast<DriveAction>(a);
      const auto slot = static_cast<BindSlot>(s);
      const bool isWaiting = waiting == std::make_pair(action, slot);
      const std::string& name = b.Bound(action, slot);
      // The dash stays for an unbound slot and for a pad name that matches no button.
      std::string caption = "-";
      if (isWaiting) {
        caption = "PRESS";
      } else if (name != ControlBindings::kNone) {
        if (IsKeySlot(slot))
          caption = KeyLabel(name);
        else if (auto button = PadButtonNamed(name))
          caption = (IsDpad(*button) ? "D-pad " : "") + pads.Label(*button);
      }
      const Slot& at = slots[a][s];
      if (Text* t = at.caption.get(); t && t->text != caption) t->text = caption;
      // The colour is written on each pass, so a slot regains its saved face as soon as its wait
      // ends.
      if (GameObject* o = at.button.get())
        if (auto* face = o->GetComponent<Image>())
          face->color = isWaiting ? waitingColor : faces_[a][s];
    }
  ShowOnce(cancelBtn, waiting.has_value());
  std::string text = KeyboardPresent() ? kHowTo : kNoKeyboard;
  if (b.Version() != openedAt_ && !b.Message().empty()) text = b.Message();
  if (Text* m = message.get(); m && m->text != text) m->text = text;
}

}  // namespace tethered
