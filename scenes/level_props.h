#pragma once
// The moving and decorative pieces a level file lists under "props" (docs/levels.md), and the
// builder that puts them along the built course. A bad entry is a warning and is left out; it
// never keeps a level from being played.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "scenes/course_builder.h"
#include "scenes/level_dressing.h"

namespace tethered::scenes {

enum class PropKind { Train, Obstacle, SlowMotion, HoldZone, Lights, Sign, Effect };

struct LevelProp {
  PropKind kind = PropKind::Train;
  float at = 0;                  // metres along the course
  bool left = false;             // which side of the road ("side": "left" or "right")
  bool beside = false;           // trains: run alongside the course instead of crossing under it
  float speed = 15;              // trains: metres per second
  std::string motion = "swing";  // obstacles: "swing", "rise" or "gate"
};

std::string_view PropKindName(PropKind kind);

// Reads the "props" list of a level file's JSON. Entries that are not understood are described
// in `warnings` (naming the file and the entry) and skipped.
std::vector<LevelProp> ParseLevelProps(std::string_view json, std::string_view fileName,
                                       std::vector<std::string>& warnings);

// The props of level `levelNumber`'s file, warnings logged; empty when it lists none.
std::vector<LevelProp> LoadLevelProps(Engine& e, int levelNumber);

// Builds each prop under `levelObject`; what marks itself on the map uses `icons`.
void BuildLevelProps(Engine& e, GameObject& levelObject, const BuiltCourse& course,
                     const std::vector<LevelProp>& props, const MapIcons& icons);

}  // namespace tethered::scenes
