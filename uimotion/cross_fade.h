#pragma once
// Fades a label or picture in each time it is shown, and optionally keeps it blinking. The
// fades ignore the time scale; the waits between them are delayed calls on scaled time.
#include "platform/engine.h"
#include "platform/ui.h"

namespace tethered {

class CrossFade : public Component {
 public:
  float duration = 0.5f;   // each fade, and the pause between a fade-out and the next fade-in
  float delayTime = 0.5f;  // scaled seconds from showing to the first fade-in
  Ref<Image> thisImg;      // found when created
  Ref<Text> thisText;      // found when created; fades instead of the image when present
  float waitTime = 1;      // scaled seconds from the start of a fade-in to the fade-out
  bool loop = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  bool WantsUpdate() const override { return false; }

  void FadeIn();
  void FadeOut();

  TETHERED_OPERATIONS(CrossFade, {"FadeIn", &CrossFade::FadeIn}, {"FadeOut", &CrossFade::FadeOut})

 private:
  Graphic* Faded() const;
};

}  // namespace tethered
