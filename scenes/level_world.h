#pragma once
// The level's world, the part of the level scene that is not its interface: the chosen level's
// course from its file (the other levels stay empty), the computer driver's paths, the garage's
// and the computer's vehicles, the save points and, once the manager stands, the chain.
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "scenes/content.h"
#include "scenes/course_builder.h"
#include "scenes/level_dressing.h"
#include "scenes/level_vehicles.h"

namespace tethered::scenes {

struct LevelWorld {
  ClipRef music;  // the theme's, the scene's first sound slot
  LevelCameraRig cameraRig;
  std::vector<Ref<GameObject>> levels;  // index = level number - 1
  GameObject* played = nullptr;         // the chosen level, built from its file
  BuiltCourse course;
  StartFrame start;
  std::vector<Ref<GameObject>> playerVehicles;  // index = garage vehicle index
  std::vector<Ref<GameObject>> aiVehicles;
  DressingInputs dressing;  // the vehicles' bodies and looks
  LevelChain chain;         // from BuildWorldChain
};

// Everything up to the chain, in the scene's order of objects: the sounds, the sun, the camera,
// the levels, the computer's paths, the vehicles and the save points.
LevelWorld BuildLevelWorld(Engine& e, const GameContent& content, int levelNumber,
                           const LevelFile& file, const Theme& theme);

// The chain across the start, with its sounds. It comes after the level's manager, so the
// chain's ends are fastened before the manager counts them.
void BuildWorldChain(Engine& e, LevelWorld& world);

}  // namespace tethered::scenes
