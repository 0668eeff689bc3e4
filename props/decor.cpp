/*
 * Drives cosmetic props in three ways. The lights and the door act on named operations: each light
 * step schedules the next by name, while the door opens through a tween and closes in one
 * assignment. The scrolling texture and the sparks work every frame from the engine's scaled
 * clock, so they stand still at time scale 0. For the sparks, Start records a velocity and a scale
 * per child, and Update matches them to the children by index.
 */
#include "props/decor.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_clip_manager.h"
#include "platform/tween.h"

namespace tethered {

void AmbulanceLight::Show(size_t on, const char* next) {
  if (lights.size() < 3) {
    engine().Get<Log>().Warning(
        "AmbulanceLight on " + gameObject().Name() +
        ": needs three lights (red, white, blue); the lights stay as they are");
    return;
  }
  // An empty reference is skipped, so its turn passes dark and the cycle goes on.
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
      // Unlike X and Y, this replaces all three angles, not just the turned one.
      e = {-90, 0, 0};
      break;
  }
  transform().SetLocalEulerAngles(e);
}

void MaterialOffset::Start() {
  // A renderer on this object replaces an assigned one; without one, the assigned reference stays.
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

void SparkBurst::Start() {
  velocities_.clear();
  sizes_.clear();
  const auto& children = gameObject().Children();
  const float n = static_cast<float>(std::max<size_t>(children.size(), 1));
  for (size_t i = 0; i < children.size(); ++i) {
    // Spread round a circle and tipped up by turns, so the burst fans out evenly without
    // depending on a random draw.
    const float a = 6.2831853f * static_cast<float>(i) / n;
    // Cycles through 0.4, 0.65 and 0.9; never zero.
    const float up = 0.4f + 0.5f * static_cast<float>(i % 3) / 2;
    Vec3 dir{std::cos(a), up, std::sin(a)};
    // Dividing by the length gives every spark the same starting speed, whatever its tilt.
    velocities_.push_back(dir * (speed / dir.Length()));
    sizes_.push_back(children[i]->transform().LocalScale());
  }
}

void SparkBurst::Update() {
  const float dt = static_cast<float>(engine().time().deltaTime);
  age_ += dt;
  // Falls from 1 to 0: at age 0.35 of 0.7 the sparks are half size. The floor on lifetime avoids
  // dividing by zero.
  const float left = std::clamp(1 - age_ / std::max(lifetime, 0.001f), 0.0f, 1.0f);
  const auto& children = gameObject().Children();
  // Children added after Start have no stored velocity and are left alone.
  for (size_t i = 0; i < children.size() && i < velocities_.size(); ++i) {
    Transform& t = children[i]->transform();
    velocities_[i].y -= gravity * dt;
    t.SetLocalPosition(t.LocalPosition() + velocities_[i] * dt);
    t.SetLocalScale(sizes_[i] * left);
  }
}

}  // namespace tethered
