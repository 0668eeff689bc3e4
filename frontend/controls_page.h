#pragma once
// The controls page, a popup over the settings: each driving action with its two keys and two
// pad buttons (shell/control_bindings.h). Choosing a slot waits for the next key or button;
// choosing it again, CANCEL, Escape or B stop waiting. RESET puts every control back. Every
// slot is a button, so a finger alone works the page; on a device without a keyboard the key
// columns are not shown and the page says so.
#include <array>

#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"
#include "shell/control_bindings.h"

namespace tethered {

class ControlsPage : public Component {
 public:
  static constexpr Registered<ControlsPage> _instance{};

  struct Slot {
    Ref<GameObject> button;
    Ref<Text> caption;
  };
  // By action, then slot; the page object itself is this component's.
  std::array<std::array<Slot, kBindSlotCount>, kDriveActionCount> slots;
  std::vector<Ref<GameObject>> keyColumns;  // the keys' headings and slots
  Ref<Text> message;
  Ref<GameObject> cancelBtn;  // shown while a slot waits
  Color waitingColor{0.98f, 0.82f, 0.2f, 1};
  static constexpr const char* kNoKeyboard =
      "No keyboard here: the pad's buttons can be changed; the on-screen controls always work";
  static constexpr const char* kHowTo =
      "Choose a slot, then press the new key or button. Esc, Enter and B stay with the menus";

  void Open();
  void Close();
  void Choose(DriveAction action, BindSlot slot);
  void Reset();
  void Cancel();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Redraw();
  std::array<std::array<Color, kBindSlotCount>, kDriveActionCount> faces_{};
  int openedAt_ = 0;  // the bindings' version when the page opened: older news is not shown
};

}  // namespace tethered
