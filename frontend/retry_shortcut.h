#pragma once
// After Retry the menu opens on the garage, so the vehicle can be changed; this button (on the
// garage page, "RETRY LEVEL n") then starts the same level again in one press. It shows only
// while a retried level waits to be played.
#include "platform/engine.h"
#include "platform/ui.h"

namespace tethered {

class RetryShortcut : public Component {
 public:
  Ref<GameObject> button;  // shown while there is a level to retry
  Ref<Text> caption;
  Ref<GameObject> loading;  // the garage's loading overlay

  // The level retried and not yet started again, or 0.
  static int Pending();
  void OnEnable() override { Refresh(); }
  void LateUpdate() override { Refresh(); }
  // Starts the retried level with the vehicle on show.
  void Go();

 private:
  void Refresh();
};

}  // namespace tethered
