#pragma once
// How the on-screen driving controls look: a control lights up and sinks a little while any
// finger holds it, and the gear control shows the gear the vehicle stands in.
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace tethered {

// The held look of a control. Each finger counts on its own, so one finger lifting leaves the
// control lit while another still holds it. A driving control also lights while the driving
// state holds its kind, whatever holds it (a key, or another control of the same kind).
class HoldLook : public Component {
 public:
  Color idle{0.07f, 0.1f, 0.18f, 0.45f};  // the control's own image
  Color held{0.2f, 0.5f, 0.95f, 0.8f};
  float heldScale = 0.92f;  // of the control, around its pivot

  bool Held() const;
  void Awake() override { Apply(); }
  void OnEnable() override { Apply(); }
  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
  void OnDisable() override;
  void Update() override;

 private:
  void Apply();
  std::vector<int> pointers_;
  int shown_ = -1;
};

// The gear control's read-out: its caption shows the current gear's letter and the matching
// lamp lights. Follows the driving controls, whoever changed the gear.
class GearDisplay : public Component {
 public:
  Ref<Text> caption;
  std::vector<Ref<Image>> lamps;  // forward, neutral, reverse
  Color lit{1, 0.82f, 0.2f, 1};
  Color unlit{1, 1, 1, 0.3f};

  void OnEnable() override { Show(); }
  void Update() override { Show(); }

 private:
  void Show();
  int shown_ = -1;
};

}  // namespace tethered
