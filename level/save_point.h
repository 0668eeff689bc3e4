#pragma once
// Save points along the course, the record of the last one, and the pre-fail popup.
#include <vector>

#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/physics.h"

namespace tethered {

class SavePointHandler : public Component {
 public:
  static constexpr Registered<SavePointHandler> _instance{};
  Ref<GameObject> lastSavePoint;           // the last collected save point's own object
  std::vector<Ref<GameObject>> savePoint;  // declared by the scene, read by nothing

  void Awake() override { engine().Provide(refAs<SavePointHandler>()); }
  bool WantsUpdate() const override { return false; }
  // True when a save point has been collected in this level.
  static bool HasSavePoint();
};

class SavePoint : public Component {
 public:
  // Time left on the clock when the last save point was collected; shared by all save points.
  static float timeWhenSavepointCollected;
  Ref<GameObject> savepointSprite;

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  bool WantsUpdate() const override { return false; }
};

class PreLevelFail : public Component {
 public:
  static constexpr Registered<PreLevelFail> _instance{};
  Ref<GameObject> continueBtn, youCrashed, timeUp;

  void Awake() override { engine().Provide(refAs<PreLevelFail>()); }
  void OnEnable() override;
  void Start() override;
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
