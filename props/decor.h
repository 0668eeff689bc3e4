#pragma once
// Props for looks: emergency lights, a door that swings open and snaps shut, a scrolling
// texture, a one-off effect that removes itself and a burst of sparks.
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace tethered {

// Red, white and blue in turn, `lightDelay` seconds of game time each.
class AmbulanceLight : public Component {
 public:
  std::vector<Ref<Light>> lights;  // 0 red, 1 white, 2 blue
  float lightDelay = 0.2f;
  float intensityOfLights = 2;

  void Start() override { RedLightOn(); }
  bool WantsUpdate() const override { return false; }
  void RedLightOn() { Show(0, "WhiteLightOn"); }
  void WhiteLightOn() { Show(1, "BlueLightOn"); }
  void BlueLightOn() { Show(2, "RedLightOn"); }

  TETHERED_OPERATIONS(AmbulanceLight, {"RedLightOn", &AmbulanceLight::RedLightOn},
                      {"WhiteLightOn", &AmbulanceLight::WhiteLightOn},
                      {"BlueLightOn", &AmbulanceLight::BlueLightOn})

 private:
  void Show(size_t on, const char* next);
};

enum class RotateType { X = 0, Y = 1, Z = 2 };

class CarDoor : public Component {
 public:
  static constexpr float kOpenAngle = -70;
  static constexpr int kOpenSlot = 7, kCloseSlot = 8;
  RotateType rotatetype = RotateType::X;

  void DoorOpen();
  void DoorClose();
  bool WantsUpdate() const override { return false; }

  TETHERED_OPERATIONS(CarDoor, {"DoorOpen", &CarDoor::DoorOpen}, {"DoorClose", &CarDoor::DoorClose})
};

// Scrolls the main texture of the renderer on its object sideways, in step with game time.
class MaterialOffset : public Component {
 public:
  float scrollSpeed = 0.5f;  // texture widths per second
  Ref<MeshRenderer> rampRenderer;

  void Start() override;
  void Update() override;
};

class DestroyInSec : public Component {
 public:
  float sec = 2;
  void Start() override { Invoke("RemoveSelf", sec); }
  bool WantsUpdate() const override { return false; }
  void RemoveSelf() { engine().Destroy(gameObject()); }

  TETHERED_OPERATIONS(DestroyInSec, {"RemoveSelf", &DestroyInSec::RemoveSelf})
};

// Flings its children outwards from where it wakes, under gravity, shrinking them to nothing
// over `lifetime` seconds of game time; pair it with DestroyInSec to remove the burst.
class SparkBurst : public Component {
 public:
  float speed = 6;  // metres per second, outwards
  float gravity = 9.8f;
  float lifetime = 0.7f;

  void Start() override;
  void Update() override;

 private:
  std::vector<Vec3> velocities_;
  std::vector<Vec3> sizes_;
  float age_ = 0;
};

}  // namespace tethered
