#include "uimotion/cross_fade.h"

namespace tethered {

void CrossFade::Awake() {
  if (auto* img = gameObject().GetComponent<Image>()) thisImg = img->refAs<Image>();
  if (auto* text = gameObject().GetComponent<Text>()) thisText = text->refAs<Text>();
}

Graphic* CrossFade::Faded() const {
  if (Text* text = thisText.get()) return text;
  return thisImg.get();
}

void CrossFade::OnEnable() {
  Invoke("FadeIn", delayTime);
  // A zero-length fade also replaces one still running from the last time it was hidden.
  if (Graphic* g = Faded()) g->CrossFadeAlpha(0, 0, true);
}

void CrossFade::FadeIn() {
  if (Graphic* g = Faded()) g->CrossFadeAlpha(1, duration, true);
  if (loop) Invoke("FadeOut", waitTime);
}

void CrossFade::FadeOut() {
  if (Graphic* g = Faded()) g->CrossFadeAlpha(0, duration, true);
  Invoke("FadeIn", duration);
}

void CrossFade::OnDisable() {
  if (Graphic* g = Faded()) g->CrossFadeAlpha(1, duration, true);
}

}  // namespace tethered
