#pragma once
// The builder of the hazards a level file lists under "hazards" (docs/levels.md): crossing
// gates, level crossings with their trains, and swinging arms, each across the built course at
// its distance, with its lamps, its sound and the colliders that hit.
#include <vector>

#include "platform/engine.h"
#include "scenes/course_builder.h"
#include "scenes/level_file.h"

namespace tethered::scenes {

// Builds each hazard under `levelObject`, its warning and decision line set for the level's
// computer speed, and, when there is one, the pacer that keeps the computer driver of the pair
// clear of them.
void BuildLevelHazards(Engine& e, GameObject& levelObject, const BuiltCourse& course,
                       const std::vector<LevelHazard>& hazards, float aiSpeedKmh);

}  // namespace tethered::scenes
