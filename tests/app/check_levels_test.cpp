// The level validator on the shipped files and on broken copies of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/check_levels.h"
#include "platform/assets.h"

namespace tethered {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// CheckLevels hands its result over twice, as a list of problems and as text written to the
// stream, and both are held to the shipped files here.
TEST(CheckLevels, TheShippedLevelsHaveNoProblem) {
  std::ostringstream out;
  auto problems = app::CheckLevels(out);
  // ADD_FAILURE does not end the test, so one run names every faulty level at once.
  for (const auto& p : problems) ADD_FAILURE() << p.level << ": " << p.kind << ": " << p.detail;
  const std::string report = out.str();
  EXPECT_NE(report.find("level 01: \"Dintree Motor Racing Circuit\", sunny, 25 km/h, "),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("level 25: \"Valentiaga Park\", desert2, 35 km/h, "), std::string::npos)
      << report;
  // Every level from the fourth has its hazards, listed with where they stand.
  EXPECT_NE(report.find("hazards none: ok"), std::string::npos) << report;
  EXPECT_NE(report.find("hazards gate "), std::string::npos) << report;
  EXPECT_NE(report.find("25 levels, 0 problems"), std::string::npos) << report;
}

// Gives each test its own copy of the 25 shipped levels, valid to begin with, so that what the
// validator reports comes from the test's edits. The asset source is shared state, swapped for the
// test's lifetime.
class BrokenLevels : public ::testing::Test {
 protected:
  BrokenLevels() {
    dir = fs::temp_directory_path() / ("tethered-check-levels-" + std::to_string(::getpid()));
    // Leftovers of an earlier process with the same id must go first: copy_file fails on a target
    // that exists.
    fs::remove_all(dir);
    fs::create_directories(dir / "levels");
    fs::create_directories(dir / "data");
    fs::copy_file(fs::path(TETHERED_ASSET_DIR) / "data/themes.json", dir / "data/themes.json");
    for (int n = 1; n <= 25; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "levels/level%02d.json", n);
      fs::copy_file(fs::path(TETHERED_ASSET_DIR) / name, dir / name);
    }
    // SetAssetSource hands back the source it replaces; the fixture owns it until the destructor
    // puts it back.
    saved = SetAssetSource(AssetFolder(dir));
  }
  ~BrokenLevels() override {
    SetAssetSource(std::move(saved));
    std::error_code ec;
    // With the error code, a folder that can't be removed does not throw out of the destructor.
    fs::remove_all(dir, ec);
  }
  json Read(int n) {
    std::ifstream in(File(n));
    return json::parse(in);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything reads it.
  void Write(int n, const json& j) { std::ofstream(File(n)) << j.dump(2); }
  fs::path File(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "level%02d.json", n);
    return dir / "levels" / name;
  }
  fs::path dir;
  std::unique_ptr<AssetSource> saved;
};

TEST_F(BrokenLevels, EachProblemIsNamedAtItsLevel) {
  // A loop back across its own first straight.
  json overlap = Read(4);
  overlap["pieces"] = json::parse(R"([
    {"type": "straight", "length": 100},
    {"type": "bend", "direction": "left", "radius": 20, "angle": 180},
    {"type": "straight", "length": 60},
    {"type": "bend", "direction": "left", "radius": 20, "angle": 180},
    {"type": "straight", "length": 100}])");
  // The shipped save points belong to the old course; without them level 4 has only its overlap to
  // report.
  overlap["savePoints"] = json::array();
  Write(4, overlap);
  json offRoad = Read(5);
  offRoad["savePoints"] = {300, 5000};
  Write(5, offRoad);
  json noFinish = Read(6);
  noFinish["finish"] = 99999;
  Write(6, noFinish);
  json negative = Read(7);
  negative["timeToReach"] = -30;
  Write(7, negative);
  json tooShort = Read(8);
  tooShort["timeToReach"] = 60;  // the course takes three minutes at the computer's pace
  Write(8, tooShort);
  json poor = Read(10);
  poor["levelReward"] = 0;
  Write(10, poor);
  json sparse = Read(11);
  sparse["savePoints"] = {150};
  Write(11, sparse);
  fs::remove(File(12));
  json jungle = Read(13);
  jungle["theme"] = "jungle";
  Write(13, jungle);
  json nameless = Read(14);
  nameless.erase("name");
  Write(14, nameless);
  json crowded = Read(15);  // a train straight after a gate: the driver meets two at once
  // The two stand 720 - 700 = 20 m apart, under the 80 m the validator asks for, so the second
  // one, hazards[1], is left out.
  crowded["hazards"] =
      json::parse(R"([{"kind": "gate", "at": 700}, {"kind": "train", "at": 720}])");
  Write(15, crowded);

  std::ostringstream out;
  auto problems = app::CheckLevels(out);
  const std::string report = out.str();
  struct Expect {
    int level;
    const char* kind;
    const char* detail;
  };
  // In level order, one entry for each broken level, because the loop below compares by index.
  const Expect expected[] = {
      {4, "overlap", "runs into the road"},
      {5, "save point off the road", "savePoints[1]"},
      {6, "finish not reachable", "finish"},
      {7, "limit out of range", "timeToReach"},
      {8, "finish not reachable", "60 s"},
      {10, "reward out of range", "levelReward: 0"},
      {11, "save points too far apart", "without one from 150 m"},
      {12, "missing file", "level12.json"},
      {13, "unknown theme", "theme: \"jungle\" is not a theme of data/themes.json (sunny, "},
      {14, "no name", "levels/level14.json: name: is missing"},
      {15, "hazard left out", "hazards[1].at: must be at least 80 m after the hazard before it"},
  };
  // Must be fatal: with a different count the loop could read past the end of expected.
  ASSERT_EQ(problems.size(), std::size(expected)) << report;
  for (size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].level, expected[i].level) << report;
    EXPECT_EQ(problems[i].kind, expected[i].kind) << report;
    EXPECT_NE(problems[i].detail.find(expected[i].detail), std::string::npos) << problems[i].detail;
    EXPECT_NE(report.find(std::string("PROBLEM ") + expected[i].kind), std::string::npos);
  }
  EXPECT_NE(report.find("level 09: \"Pescara Circuit\", city, "), std::string::npos) << report;
  EXPECT_NE(report.find("level 15: \"" + Read(15)["name"].get<std::string>()), std::string::npos);
  // The line break right after 700 m shows that the train at 720 is not listed.
  EXPECT_NE(report.find("hazards gate 700 m\n"), std::string::npos) << report;
  // Levels 4 to 8 and 10 to 15 give 5 + 6 = 11; the deleted level 12 still counts among the 25.
  EXPECT_NE(report.find("25 levels, 11 problems"), std::string::npos) << report;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(app::Run({"--check-levels"}), 1);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("PROBLEM overlap"), std::string::npos);
}

}  // namespace
}  // namespace tethered
