#pragma once
// A level as data: assets/levels/levelNN.json, described field by field in docs/levels.md.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_file.h"
#include "platform/engine.h"
#include "props/road_hazards.h"

namespace tethered::scenes {

// Newest layout this reader understands; files carry it as "format" (1 when absent).
inline constexpr int kLevelFormat = 1;

// What one level may ask for (docs/levels.md, "Limits"). The shipped levels use at most 1.5 km,
// 27 pieces, 10 props and two of a kind; a file at all of them at once still loads in well under a
// second (bench/level_load_bench.cpp). A file's size bounds none of these on its own.
inline constexpr float kMaxCourseLength = 10000;  // metres along the pieces, run-out not counted
inline constexpr size_t kMaxPieces = 200;
inline constexpr size_t kMaxProps = 120;  // entries in the list, whether usable or not
inline constexpr size_t kMaxPropsOfAKind = 30;
inline constexpr size_t kMaxHazards = 30;  // entries in the list, whether usable or not
// A hazard stands at least this far past the start, before the finish and from a save point
// (the pair needs room to see it and stop; a continue never puts it in the danger), and this far
// from the next, so a driver meets one at a time.
inline constexpr float kHazardRunUp = 60;
inline constexpr float kHazardBeforeFinish = 30;
inline constexpr float kHazardFromSavePoint = 30;
inline constexpr float kHazardSpacing = 80;

enum class PieceType { Straight, Bend, BankedBend, Ramp, Narrow, Drop };

// One road piece. Only the fields of its type are meaningful; lengths are plan lengths
// (measured flat, as on a map), so a ramp of 80 m covers 80 m of ground.
struct CoursePiece {
  PieceType type = PieceType::Straight;
  float length = 0;     // straight, ramp, narrow, drop: metres
  float radius = 0;     // bends: metres, to the centre line
  float angle = 0;      // bends: degrees of heading change
  bool right = false;   // bends: turns right (else left)
  float rise = 0;       // ramp: metres gained, negative going down
  float bankAngle = 0;  // banked bend: degrees the road leans into the bend at its steepest
  float width = 0;      // narrow: road width in the middle of the section, metres
  float depth = 0;      // drop: metres lost

  // Metres along the ground the piece covers.
  float PlanLength() const;
  // Height of the centre line above the piece's start after `planDistance` metres.
  float HeightAt(float planDistance) const;
  // Slope (rise per metre) of the centre line after `planDistance` metres.
  float SlopeAt(float planDistance) const;
  // Metres along the centre line itself, slopes included.
  float PathLength() const;
  // Metres the piece gains (negative: loses) from its start to its end.
  float Climb() const;
};

std::string_view PieceTypeName(PieceType type);

enum class PropKind { Train, Obstacle, SlowMotion, HoldZone, Lights, Sign, Effect };

// One moving or decorative piece along the course ("props", built by scenes/level_props.h).
struct LevelProp {
  PropKind kind = PropKind::Train;
  float at = 0;                  // metres along the course
  bool left = false;             // which side of the road ("side": "left" or "right")
  bool beside = false;           // trains: run alongside the course instead of crossing under it
  float speed = 15;              // trains: metres per second
  std::string motion = "swing";  // obstacles: "swing", "rise" or "gate"
};

std::string_view PropKindName(PropKind kind);

// A hazard across the road ("hazards", built by scenes/level_hazards.h): it can end a run.
struct LevelHazard {
  HazardKind kind = HazardKind::Gate;
  float at = 0;      // metres along the course: where it crosses the road
  bool left = true;  // swing: the arm stands at the left edge and reaches into the left lane
  float offset = 0;  // seconds into its cycle when the level starts
};

// Level numbers run from 1 to this; the game has as many levels as there are files.
inline constexpr int kMaxLevels = 99;

struct LevelFile {
  int format = kLevelFormat;
  int level = 0;                  // 1..kMaxLevels, the number in the file's name
  std::string name;               // shown on the level selection
  std::string theme;              // a theme of assets/data/themes.json
  float aiSpeed = 0;              // km/h, the computer driver's top speed on this level
  float timeToReach = 0;          // seconds on the level clock at the start
  int levelReward = 0;            // coins
  float roadWidth = 12;           // metres
  float deckHeight = 12;          // metres from the ground up to the road at the start
  float pillarSpacing = 30;       // metres along the course between pillars
  float start = 10;               // metres along the course where the pair starts
  std::optional<float> finish;    // metres along the course; the end of the last piece if absent
  float runOut = 40;              // metres of straight road beyond the end of the last piece
  std::vector<float> savePoints;  // metres along the course, ascending
  bool storm = false;             // lightning flashes over the course once the race starts
  std::vector<CoursePiece> pieces;
  std::vector<LevelProp> props;
  std::vector<LevelHazard> hazards;  // in course order
  // Fields this reader does not know (ignored), props and hazards left out or given their
  // defaults.
  std::vector<std::string> warnings;

  // Metres along the centre line from the start of the first piece to the end of the last.
  float CourseLength() const;
  float FinishDistance() const { return finish.value_or(CourseLength()); }
};

// Reads and checks one level file, its props included. On failure returns false with `error`
// naming the file and the field, e.g. "levels/level02.json: pieces[3].radius: must be a number
// from 8 to 500, got -4", and leaves `out` untouched. A bad prop never refuses the level: it is a
// warning and is left out (or its field takes its default). Never throws.
bool ParseLevelFile(std::string_view json, std::string_view fileName, LevelFile& out,
                    std::string* error);
bool ParseLevelFile(const DataFile& file, LevelFile& out, std::string* error);

// "levels/level07.json" for 7.
std::string LevelFileName(int levelNumber);

// Reads levels/levelNN.json from the assets and checks that it is the file of that level. A
// missing or bad file gives false and the message; `missing` says which it was.
bool ReadLevelFile(int levelNumber, LevelFile& out, std::string* error, bool* missing = nullptr);
// The same, logging the file's warnings on `e`'s log.
bool LoadLevelFile(Engine& e, int levelNumber, LevelFile& out, std::string* error);

}  // namespace tethered::scenes
