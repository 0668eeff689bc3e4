#include "props/decor.h"

#include <cmath>

#include "audio/audio_clip_manager.h"
#include "platform/tween.h"

namespace tethered {

void AmbulanceLight::Show(size_t on, const char* next) {
  if (lights.size() < 3) {
    engine().log().Warning("AmbulanceLight on " + gameObject().Name() +
                           ": needs three lights (red, white, blue); the lights stay as they are");
    return;
  }
  for (size_t i = 0; i < 3; ++i)
    if (Light* l = lights[i].get()) l->intensity = i == on ? intensityOfLights : 0;
  Invoke(next, lightDelay);
}

void CarDoor::DoorOpen() {
  AudioClipManager::PlaySlot(kOpenSlot);
  const char* axis = rotatetype == RotateType::X ? "x" : rotatetype == RotateType::Y ? "y" : "z";
  tween::RotateTo(gameObject(),
                  {{axis, kOpenAngle}, {"time", 1}, {"islocal", true}, {"easetype", "linear"}});
}

void CarDoor::DoorClose() {
  AudioClipManager::PlaySlot(kCloseSlot);
  Vec3 e = transform().LocalEulerAngles();
  switch (rotatetype) {
    case RotateType::X:
      e.x = 0;
      break;
    case RotateType::Y:
      e.y = 0;
      break;
    case RotateType::Z:
      e = {-90, 0, 0};
      break;
  }
  transform().SetLocalEulerAngles(e);
}

void MaterialOffset::Start() {
  if (auto* r = gameObject().GetComponent<MeshRenderer>()) rampRenderer = r->refAs<MeshRenderer>();
}

void MaterialOffset::Update() {
  MeshRenderer* r = rampRenderer.get();
  if (!r) return;
  // The texture repeats every width, so only the fraction matters; keeping it small keeps the
  // offset exact however long the game has run.
  double offset = std::fmod(engine().time().time * scrollSpeed, 1.0);
  r->material.SetTextureOffset("_MainTex", {static_cast<float>(offset), 0});
}

}  // namespace tethered
