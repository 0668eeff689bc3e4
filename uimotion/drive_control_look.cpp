/*
 * Turns pointer events and polled vehicle state into colours, scale and a gear letter. Pointer
 * events repaint at once through Apply, while Update catches changes that come without an event.
 * Both components remember the last state drawn in shown_, whose initial -1 matches no real state.
 */
#include "uimotion/drive_control_look.h"

#include <algorithm>

#include "platform/vehicle.h"

namespace tethered {

void HoldLook::OnPointerDown(const PointerEvent& event) {
  if (std::find(pointers_.begin(), pointers_.end(), event.pointerId) == pointers_.end())
    pointers_.push_back(event.pointerId);
  Apply();
}

void HoldLook::OnPointerUp(const PointerEvent& event) {
  pointers_.erase(std::remove(pointers_.begin(), pointers_.end(), event.pointerId),
                  pointers_.end());
  Apply();
}

void HoldLook::OnDisable() {
  // A hidden control gets no release; it must not come back lit.
  pointers_.clear();
  Apply();
}

bool HoldLook::Held() const {
  if (!pointers_.empty()) return true;
  auto* button = gameObject().GetComponent<DriveButton>();
  // Without a DriveButton the system is not looked up, and fingers alone decide.
  auto* system = button ? engine().Find<VehicleSystem>() : nullptr;
  return system && system->Held(button->kind);
}

void HoldLook::Update() {
  if (static_cast<int>(Held()) != shown_) Apply();
}

void HoldLook::Apply() {
  const bool lit = Held();
  shown_ = lit;
  if (auto* img = gameObject().GetComponent<Image>()) img->color = lit ? held : idle;
  const float s = lit ? heldScale : 1;
  transform().SetLocalScale({s, s, 1});
}

void GearDisplay::Show() {
  const Gear gear = VehicleSystem::Of(engine()).CurrentGear();
  const int index = static_cast<int>(gear);
  if (index == shown_) return;
  shown_ = index;
  // Indexed by the numeric value of Gear, so the order must follow that enum.
  static constexpr const char* kLetters[] = {"D", "N", "R"};
  if (Text* t = caption.get()) t->text = kLetters[index];
  // Lamps match by position: index 1 shows N and lights lamps[1].
  for (size_t i = 0; i < lamps.size(); ++i)
    if (Image* lamp = lamps[i].get()) lamp->color = static_cast<int>(i) == index ? lit : unlit;
}

}  // namespace tethered
