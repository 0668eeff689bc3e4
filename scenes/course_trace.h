#pragma once
// The centre line of a level's course worked out from its pieces, in the level's own space: where
// the road runs, how it leans and how wide it is. The reader checks it, the builder builds on it.
#include <vector>

#include "scenes/level_file.h"

namespace tethered::scenes {

// A place on the centre line.
struct CourseStation {
  Vec3 pos;
  float heading = 0;   // radians, 0 along +Z, positive towards +X (a right turn)
  float slope = 0;     // rise per metre of ground
  float bank = 0;      // radians; positive lowers the right edge
  float width = 0;     // of the road
  float distance = 0;  // metres along the centre line from the course's beginning
};

struct CourseTrace {
  // One list per piece of the file, then one for the run-out; each list begins with the last
  // station of the list before it (the first with the course's beginning), so pieces meet exactly.
  std::vector<std::vector<CourseStation>> pieces;
  float finish = 0;  // along the course
  float end = 0;     // the end of the run-out
};

// The course begins at the origin heading +Z, `deckHeight` up. Stations lie closer together where
// the road bends, climbs, leans or narrows.
CourseTrace TraceCourse(const LevelFile& level);

}  // namespace tethered::scenes
