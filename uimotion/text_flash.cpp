/*
 * Checks the label's text each frame and picks its colour from the time counted in shown_.
 */
#include "uimotion/text_flash.h"

#include <algorithm>
#include <cmath>

namespace tethered {

void TextFlash::Awake() {
  if (auto* t = gameObject().GetComponent<Text>()) {
    label_ = t->refAs<Text>();
    own_ = t->color;
  }
}

void TextFlash::Update() {
  Text* t = label_.get();
  if (!t) return;
  if (t->text != whenText) {
    // Restores once after a flash, then leaves the colour alone while other text shows.
    if (shown_ > 0) t->color = own_;
    shown_ = 0;
    return;
  }
  // With period 0.12, 0.06 s falls in step 0 (own_) and 0.18 s in step 1 (flashColor).
  const bool flashing = static_cast<long>(std::floor(shown_ / std::max(period, 0.001f))) % 2 == 1;
  t->color = flashing ? flashColor : own_;
  shown_ += static_cast<float>(engine().time().deltaTime);
}

}  // namespace tethered
