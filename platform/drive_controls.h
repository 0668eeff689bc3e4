#pragma once
// The on-screen driving controls: gas, brake and steering buttons and the gear selector.
#include <vector>

#include "platform/object.h"
#include "platform/vehicle_system.h"

namespace tethered {

// An on-screen driving control: gas, brake, left or right. Pressed while any pointer that went
// down on it is still down; each finger counts on its own.
class DriveButton : public Component {
 public:
  DriveKind kind = DriveKind::Gas;
  bool Pressed() const { return !pointers_.empty(); }
  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
  void OnDisable() override;
  bool WantsUpdate() const override { return false; }

 private:
  std::vector<int> pointers_;
};

// The gear control. A press selects `gear`, or steps Forward, Neutral, Reverse in turn when
// `cycle` is set; scene buttons may also call SelectForward, SelectNeutral, SelectReverse.
class GearSelector : public Component {
 public:
  Gear gear = Gear::Forward;
  bool cycle = false;
  void Select(Gear g);
  void SelectForward() { Select(Gear::Forward); }
  void SelectNeutral() { Select(Gear::Neutral); }
  void SelectReverse() { Select(Gear::Reverse); }
  void OnPointerDown(const PointerEvent& event) override;
  bool WantsUpdate() const override { return false; }
  TETHERED_OPERATIONS(GearSelector, {"SelectForward", &GearSelector::SelectForward},
                      {"SelectNeutral", &GearSelector::SelectNeutral},
                      {"SelectReverse", &GearSelector::SelectReverse})
};

}  // namespace tethered
