#pragma once
// The command line of `tethered`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tethered::app {

struct TimedName {
  std::string name;
  double t = 0;
};

// A finger drawn across the screen: down at `from`, moved evenly to `to` over `seconds` of game
// time from `t`, then lifted. Points are fractions of the screen from its bottom-left corner.
struct TimedDrag {
  float fromX = 0, fromY = 0, toX = 0, toY = 0;
  double t = 0;
  double seconds = 0.5;
};

// A driving control held by a finger from game time `from` to `to`: "GasPedal", "BrakePedal",
// "SteerLeft" or "SteerRight".
struct TimedHold {
  std::string name;
  double from = 0, to = 0;
};

struct Options {
  bool headless = false;
  std::optional<double> seconds;
  std::string dataDir;  // empty: the user's data directory
  bool printPrefs = false;
  std::string eventsFile;
  std::vector<TimedName> presses;
  std::vector<TimedName> screenshots;  // file@T
  std::vector<TimedDrag> drags;
  std::vector<TimedHold> holds;
  std::vector<double> buttonLists;  // game times to print the active buttons' names at
  std::vector<double> backs;        // game times to give the back key (Escape) at
  std::optional<uint64_t> monkey;   // seed of the random presses
  std::optional<uint64_t> seed;     // fixes the game's own draws (the computer vehicles)
  bool stats = false;
  bool passTimes = false;  // --pass-times: with the stats, where each frame goes
  bool verbose = false;
  bool help = false;
  bool autoplay = false;
  bool novice = false;       // with autoplay: the built-in player drives with a person's limits
  bool novicePad = false;    // --novice-input pad: the novice drives with a pad, not keys
  bool standInTilt = false;  // window builds: a stand-in accelerometer held level
  bool checkLevels = false;  // judge every level file and exit
  int level = 0;             // a level number: start that level in test mode; 0: the menu
  int vehicle = 1;           // 1..30: the garage vehicle for --level
  std::string quality;       // --quality as given: "low", "high", "auto"; empty: the setting
  // What was given but cannot be used as it stands, with what is done instead; the run goes on.
  std::vector<std::string> warnings;
};

// True when presses, drags, a built-in player or test mode drive the run: without --seed such a
// run keeps the game's draws fixed, so it repeats exactly.
bool Scripted(const Options& o);

// Parses argv; on a bad flag or value returns nullopt and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);
std::string Usage();
// The driving controls --hold accepts.
const std::vector<std::string>& HoldableControls();
// $XDG_DATA_HOME/tethered, else ~/.local/share/tethered, else ./tethered-data.
std::string DefaultDataDir();

}  // namespace tethered::app
