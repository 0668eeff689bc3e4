#pragma once
// The course of a level built from its file: the elevated road, pillars, the ground below, the
// finish gate and trigger, save points, the start, and a little scenery for the theme.
#include <vector>

#include "platform/engine.h"
#include "scenes/level_file.h"
#include "scenes/themes.h"

namespace tethered::scenes {

// The player drives the left lane, the computer vehicle the right one: lane centres sit this far
// either side of the centre line, so the two vehicles' centres are twice this apart.
inline constexpr float kLaneOffset = 2.5f;
// A save point object sits this far above the road, above the highest riding vehicle body (about
// 1.4 m), so a vehicle put back there drops onto its wheels instead of starting inside the road.
inline constexpr float kSavePointHeight = 1.5f;

// The road at one place: centre of the surface, unit axes (right and up follow the bank) and
// the width there.
struct RoadFrame {
  Vec3 centre;
  Vec3 forward{0, 0, 1};
  Vec3 right{1, 0, 0};
  Vec3 up{0, 1, 0};
  float width = 0;
  float distance = 0;  // metres along the centre line from the course's beginning

  Vec3 Lane(float offset) const { return centre + right * offset; }
  // The rotation that faces along the road, upright on its surface.
  Quat Rotation() const;
};

struct BuiltCourse {
  GameObject* root = nullptr;     // the level object (what it was given)
  float length = 0;               // metres along the centre line from its beginning to the finish
  float endDistance = 0;          // metres to the end of the run-out
  std::vector<Vec3> centreLine;   // world points on the road every ~2 m, beginning to run-out end
  std::vector<RoadFrame> frames;  // world frames, denser where the road bends (FrameAt reads them)

  // Interpolated frame at a distance along the course (clamped to the road).
  RoadFrame FrameAt(float distance) const;
  // The centre line shifted sideways (+ = right) at the same points, for computer drivers.
  std::vector<Vec3> LanePath(float offset) const;

  RoadFrame start;                      // where the pair starts: centre of the road, facing along
  std::vector<GameObject*> savePoints;  // one per save point, in course order
  GameObject* finish = nullptr;         // the "LC" trigger object
  GameObject* ground = nullptr;         // tagged "Ground"
  float groundHeight = 0;               // world height of the ground's top
};

// Builds the course under `levelObject` (children only; its own placement is kept) and returns
// where everything is, in world space; the ground and the scenery are the theme's. The level file
// must have passed ParseLevelFile.
BuiltCourse BuildCourse(Engine& e, GameObject& levelObject, const LevelFile& level,
                        const Theme& theme);

}  // namespace tethered::scenes
