/*
 * Swaps the main camera for the effect camera and slows time when the player enters, then undoes
 * both.
 */
#include "camera/slow_motion_cam_trigger.h"

namespace tethered {

void SlowMotionCamTrigger::Start() {
  if (Camera* main = Camera::Main(engine())) cam = main->refAs<Camera>();
}

void SlowMotionCamTrigger::OnTriggerEnter(Collider& other) {
  if (other.gameObject().Tag() != "Player") return;
  if (Camera* c = cam.get()) c->gameObject().SetActive(false);
  if (GameObject* fx = effectCam.get()) fx->SetActive(true);
  engine().SetTimeScale(kSlowTimeScale);
  // Counted in scaled time, so at 0.3 speed it lasts about 3.3 real seconds.
  Invoke("RestoreCamera", kSlowSeconds);
}

void SlowMotionCamTrigger::RestoreCamera() {
  if (Camera* c = cam.get()) c->gameObject().SetActive(true);
  if (GameObject* fx = effectCam.get()) fx->SetActive(false);
  engine().SetTimeScale(1);
}

}  // namespace tethered
