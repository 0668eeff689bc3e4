#pragma once
// The settings page's tilt steering rows: the switch and the sensitivity, stored in the
// preferences (shell/tilt_prefs.h). Where the device has no accelerometer (or the browser was
// refused its motion) the rows stay in place, greyed, with the reason under them, so the page is
// laid out alike everywhere and a player learns why tilt is not offered.
#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"

namespace tethered {

class TiltRows : public Component {
 public:
  static constexpr Registered<TiltRows> _instance{};

  Ref<Button> toggle;
  Ref<Text> toggleCaption;  // "ON" or "OFF"
  Ref<Button> less, more;
  Ref<Text> sensitivityText;  // "3 / 5"
  Ref<Text> reason;           // why tilt cannot be used; hidden while it can

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void ToggleTilt();
  void LessSensitive();
  void MoreSensitive();
  // Shows what is stored and whether the device can use it.
  void Refresh();

  TETHERED_OPERATIONS(TiltRows, {"ToggleTilt", &TiltRows::ToggleTilt},
                      {"LessSensitive", &TiltRows::LessSensitive},
                      {"MoreSensitive", &TiltRows::MoreSensitive})

 private:
  bool shownPresent_ = false;
};

}  // namespace tethered
