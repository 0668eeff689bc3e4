/*
 * Turns one claimed finger's movement into yaw and pitch offsets that fade, and eases the rig's
 * local position toward targetPos. Each Update scans the touches, decays the offsets and applies
 * them, so the rig keeps turning for a while after the finger stops. TouchRegion's flags decide
 * when a finger may claim the rig, and rotationFingerId is -1 while none holds it.
 */
#include "camera/camera_touch_movement_control.h"

#include <algorithm>
#include <cmath>

#include "camera/touch_region.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace tethered {

void CameraTouchMovementControl::Awake() {
  engine().Provide(refAs<CameraTouchMovementControl>());
  if (Camera* cam = Camera::Main(engine())) {
    std::array<float, 32> distances{};
    // Layer numbers index the array directly, so each must stay below 32.
    for (int layer : kNearLayers) distances[layer] = kNearLayerCullDistance;
    cam->layerCullDistances = distances;
  }
}

void CameraTouchMovementControl::Start() {
  if (Camera* cam = Camera::Main(engine())) mainCameraFieldOfView = cam->fieldOfView;
  float width = engine().Get<UISystem>().ScreenSize().x;
  leftTouchLimit = width / 4;
  rightTouchLimit = width - width / 4;
}

void CameraTouchMovementControl::Update() {
  // TurnStep applies a turn itself and the code below decays and applies it again: with response
  // 0.1 the yaw gains 3 * 0.1 * 0.95 = 0.285, then about 0.271 degrees in the same frame.
  if (LevelFailRoateCam) TurnStep(3, 3);
  ScanTouches();
  xOffset *= 0.95f;
  yOffset *= 0.9f;
  ApplyRotation();

  Vec3 current = transform().LocalPosition();
  if ((targetPos - current).Length() >= 0.00001f) {
    // The clamp stops a long frame from overshooting the target; at 60 frames a second and speed 2
    // the share is 1/30.
    float t =
        std::clamp(static_cast<float>(engine().time().deltaTime) * f_PosLerpSpeed, 0.0f, 1.0f);
    transform().SetLocalPosition(current + (targetPos - current) * t);
  }
}

void CameraTouchMovementControl::TurnStep(float dx, float dy) {
  xDiff = dx;
  yDiff = dy;
  // A movement of 0.01 or less leaves the old offset to fade, so holding the finger still does not
  // stop the turn at once.
  if (std::fabs(dx) > 0.01f) xOffset = dx * response;
  if (std::fabs(dy) > 0.01f) yOffset = dy * response;
  xOffset *= 0.95f;
  yOffset *= 0.9f;
  ApplyRotation();
}

void CameraTouchMovementControl::ApplyRotation() {
  eulerAngle = transform().EulerAngles();
  float pitch = std::clamp(eulerAngle.x - yOffset, yMinLimit, yMaxLimit);
  float yaw = eulerAngle.y + xOffset;
  transform().SetEulerAngles({pitch, yaw, 0});
}

void CameraTouchMovementControl::ScanTouches() {
  const std::vector<Touch>& touches = engine().Get<UISystem>().Touches();
  if (touches.empty()) return;
  TouchRegion* region = TouchRegion::Instance.get();
  if (!region) {
    // A scene with the rig but no region cannot tell which finger may turn it: none does.
    if (!warnedNoRegion_)
      engine().Get<Log>().Error(
          "CameraTouchMovementControl: no TouchRegion in the scene; touches ignored");
    warnedNoRegion_ = true;
    return;
  }
  for (const Touch& touch : touches) {
    if (touch.phase == TouchPhase::Began && region->ControlsPressed && StoreFingerID) {
      // The reference starts at the touch point, so the first step below measures zero and the
      // view does not jump.
      rotationRef = {touch.position.x, touch.position.y, 0};
      rotationFingerId = touch.fingerId;
      StoreFingerID = false;
    }
    if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled ||
        region->ControlsReleased) {
      if (touch.fingerId == rotationFingerId) {
        rotationFingerId = -1;
        StoreFingerID = true;
      }
      continue;
    }
    if (touch.fingerId != rotationFingerId) continue;
    float dx = touch.position.x - rotationRef.x;
    float dy = touch.position.y - rotationRef.y;
    rotationRef = {touch.position.x, touch.position.y, 0};
    TurnStep(dx, dy);
  }
}

}  // namespace tethered
