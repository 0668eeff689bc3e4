#pragma once
// The press sound of an on-screen driving control, through a source of its own. In reverse gear
// a guarded press stays silent unless the control is held for two seconds, then loops.
#include <string>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace tethered {

class ControllsSound : public Component {
 public:
  static constexpr float kReverseHold = 2;  // seconds of game time
  Ref<AudioSource> mySound;
  ClipRef myClip;
  // The active scene object whose presence guards presses in reverse gear.
  std::string reverseGuard = "GasAccel";

  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
  bool WantsUpdate() const override { return false; }
  void PlayReverseSound();

  TETHERED_OPERATIONS(ControllsSound, {"PlayReverseSound", &ControllsSound::PlayReverseSound})
};

}  // namespace tethered
