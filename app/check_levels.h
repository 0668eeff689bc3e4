#pragma once
// `tethered --check-levels`: every level file read and judged before anyone drives it.
#include <iosfwd>
#include <string>
#include <vector>

namespace tethered::app {

// One thing wrong with a level: `kind` is one of "missing file", "bad file", "wrong level",
// "no name", "unknown theme", "overlap", "save point off the road", "finish not reachable",
// "limit out of range", "reward out of range", "save points too far apart"; `detail` says where
// and why.
struct LevelProblem {
  int level = 0;
  std::string kind;
  std::string detail;
};

// Reads every level file of the assets (levels/level01.json up to the highest number found),
// writes one report line per level (name, theme, computer speed, length, piece counts, limit,
// reward, save points, and each problem) and a summary line, and returns the problems found.
std::vector<LevelProblem> CheckLevels(std::ostream& out);

}  // namespace tethered::app
