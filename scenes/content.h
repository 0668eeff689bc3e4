#pragma once
// What the scenes are built from: the data files of assets/, each read once, when the scenes are
// registered, and handed to every scene built afterwards.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "scenes/level_file.h"
#include "scenes/themes.h"
#include "scenes/vehicle_record.h"

namespace tethered::scenes {

// One level number and what its file gave.
struct LevelEntry {
  int number = 0;
  bool found = false;             // there is a file of that number (it may still be refused)
  std::optional<LevelFile> file;  // read and checked
  std::string error;              // why not, naming the file and the field
};

// The levels the game has: the files levels/level01.json, level02.json, ... found in the assets.
// The highest number found is the number of levels; a number below it without a usable file is a
// level that cannot be played (its entry says why).
struct LevelIndex {
  std::vector<LevelEntry> levels;  // index = level number - 1

  int Count() const { return static_cast<int>(levels.size()); }
  // Level n's entry, null outside 1 to Count().
  const LevelEntry* At(int n) const;
  // Level n's file when it can be played, else null.
  const LevelFile* File(int n) const;
  // The name the level selection shows: the file's, or "Level n" for a file that cannot be read.
  std::string NameOf(int n) const;
};

// Reads every level file there is (numbers 1 to kMaxLevels).
LevelIndex FindLevels();

struct GameContent {
  VehicleRecord vehicles;
  ThemeTable themes;
  LevelIndex levels;
};

// The level selection's picture of level n: its own ("level_7"), else its theme's.
std::string LevelPicture(const GameContent& content, int n);

// Reads the vehicle record, the themes and every level file; what is wrong with them is a
// warning on `log` (a level that cannot be played says so again when it is chosen).
std::shared_ptr<const GameContent> ReadGameContent(Log& log);

}  // namespace tethered::scenes
