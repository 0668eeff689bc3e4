#pragma once
// What the level scene has beyond the road and the pages: the camera rig and its view button,
// the map panel and its icons, the driving controls' press sounds, emergency lights on the
// vehicles that have them, and the orbit view behind the level-fail page.
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "scenes/course_builder.h"
#include "scenes/level_pages.h"

namespace tethered::scenes {

inline constexpr const char* kMapTexture = "minimap";

struct LevelCameraRig {
  GameObject* rig = nullptr;       // carries the chase camera
  GameObject* camera = nullptr;    // "Main Camera": the camera and the view switcher
  GameObject* longView = nullptr;  // marker of the long view
};

// The chase rig with the main camera under it, so the view switcher's tweens move the camera
// inside the rig while the rig follows the vehicle.
LevelCameraRig BuildLevelCamera(Engine& e);

struct DressingInputs {
  LevelPages* pages = nullptr;
  const BuiltCourse* course = nullptr;
  std::vector<GameObject*> playerBodies;  // each garage vehicle's body
  std::vector<VehicleLook> playerLooks;
  std::vector<GameObject*> computerBodies;
  std::vector<VehicleLook> computerLooks;
};

// The map panel's icon templates, for props that mark themselves.
struct MapIcons {
  Image* computer = nullptr;
  Image* savePoint = nullptr;
  Image* finish = nullptr;
  Image* train = nullptr;
};

MapIcons DressLevelScene(Engine& e, const LevelCameraRig& camera, const DressingInputs& in);

// Three lamps (red, white, blue) over a vehicle body, cycling.
void AddEmergencyLights(Engine& e, GameObject& body, const VehicleLook& look);

}  // namespace tethered::scenes
