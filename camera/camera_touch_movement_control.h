#pragma once
// The orbit rig: one finger that went down while the touch region was pressed turns it, with
// inertia that decays every frame; the pitch stays between its limits and the roll at 0.
#include "platform/engine.h"
#include "platform/instance.h"

namespace tethered {

enum class eCAMERA_MODE { FreeHand = 0, Static = 1 };

class CameraTouchMovementControl : public Component {
 public:
  static constexpr Registered<CameraTouchMovementControl> Instance{};

  bool singleTouch = false, multiTouch = false;  // declared by the scene, read by nothing
  float xDiff = 0, yDiff = 0;
  float xOffset = 0, yOffset = 0;
  Vec3 eulerAngle{};
  float response = 0.1f;
  float zoomResponse = 0.1f;  // declared by the scene, read by nothing
  float zoomOffset = 0;
  float dragSpeed = 2;
  float freeHandZoom = 0;
  float yMinLimit = 10;
  float yMaxLimit = 80;
  eCAMERA_MODE cameraMode = eCAMERA_MODE::FreeHand;
  Vec3 rotationRef{};
  int rotationFingerId = -1;
  int secondFingerId = -1;
  bool StoreFingerID = true;
  bool LevelFailRoateCam = false;
  Vec3 targetPos{};
  float f_PosLerpSpeed = 2;
  float mainCameraFieldOfView = 0;
  float leftTouchLimit = 0, rightTouchLimit = 0;

  // Layers whose objects the main camera stops drawing beyond kNearLayerCullDistance.
  static constexpr int kNearLayers[] = {13, 19, 28};
  static constexpr float kNearLayerCullDistance = 50;

  void Awake() override;
  void Start() override;
  void Update() override;

  // One step of turning by a finger movement in pixels.
  void TurnStep(float dx, float dy);

 private:
  void ScanTouches();
  void ApplyRotation();
  bool warnedNoRegion_ = false;
};

}  // namespace tethered
