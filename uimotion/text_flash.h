#pragma once
// Flashes a label between its own colour and `flashColor` while it reads `whenText` (the
// count-down's "GO.!"), leaving its alpha and size to whatever else animates it.
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace tethered {

class TextFlash : public Component {
 public:
  std::string whenText;
  Color flashColor{1, 1, 1, 1};
  float period = 0.12f;  // scaled seconds each colour holds

  void Awake() override;
  void Update() override;

 private:
  Ref<Text> label_;
  Color own_{1, 1, 1, 1};
  float shown_ = 0;  // scaled seconds the label has read `whenText`
};

}  // namespace tethered
