#pragma once
// Toggles the camera between its own placement and a long view pulled out to a marker.
#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/tween.h"

namespace tethered {

class BrixCameraView : public Component {
 public:
  static constexpr Registered<BrixCameraView> _instance{};
  int camIndex = 0;  // 0 none yet, 1 long view, 2 default view
  Vec3 defaultPosition{};
  Vec3 defaultRotation{};
  Ref<GameObject> longViewPos;
  Ref<GameObject> camPivot;  // declared by the scene, read by nothing
  tween::Ease easetypeEffect = tween::Ease::linear;

  void Awake() override { engine().Provide(refAs<BrixCameraView>()); }
  void Start() override;
  bool WantsUpdate() const override { return false; }

  void CameraChange();
  void DefaultCamera();

  TETHERED_OPERATIONS(BrixCameraView, {"CameraChange", &BrixCameraView::CameraChange},
                      {"DefaultCamera", &BrixCameraView::DefaultCamera})

 private:
  void LongView();
};

}  // namespace tethered
