#pragma once
// The builder of the moving and decorative pieces a level file lists under "props"
// (docs/levels.md; read with the level file, scenes/level_file.h), along the built course.
#include <vector>

#include "platform/engine.h"
#include "scenes/course_builder.h"
#include "scenes/level_dressing.h"
#include "scenes/level_file.h"

namespace tethered::scenes {

// Builds each prop under `levelObject`; what marks itself on the map uses `icons`.
void BuildLevelProps(Engine& e, GameObject& levelObject, const BuiltCourse& course,
                     const std::vector<LevelProp>& props, const MapIcons& icons);

}  // namespace tethered::scenes
