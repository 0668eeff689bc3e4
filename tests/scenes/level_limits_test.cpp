// The level format's limits: a file at each one is read and plays, one past it is refused with a
// message that names the field. How long the largest files take to load is bench/'s business.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "scenes/level_file.h"
#include "tests/fixture/limit_levels.h"
#include "tests/level/level_fixture.h"

namespace tethered::scenes {
namespace {

using Json = nlohmann::json;
using testing::LimitLevel;
using testing::PropsAlong;
using testing::Straights;
using testing::Winding;

constexpr const char* kName = "levels/level01.json";
const std::vector<std::string> kKinds = {"train",  "obstacle", "slowMotion", "holdZone",
                                         "lights", "sign",     "effect"};

struct LimitCase {
  const char* what;
  std::function<Json(size_t over)> make;  // at the limit with 0, past it with 1
  std::string refusal;                    // what follows the file's name when past it
};

std::vector<LimitCase> Cases() {
  std::vector<LimitCase> cases = {
      {"courseLength", [](size_t over) { return LimitLevel(Straights(kMaxCourseLength + over)); },
       "pieces: make a course of 10001 m; at most 10000 m allowed"},
      {"pieces", [](size_t over) { return LimitLevel(Winding(kMaxPieces + over)); },
       "pieces: must be a list of 1 to 200 road pieces, got 201"},
      {"props",
       [](size_t over) {
         // Of every kind, within the limit of each, and some the props reader would leave out.
         Json props = PropsAlong(400, kKinds, 15);
         while (props.size() < kMaxProps + over) props.push_back({{"kind", "balloon"}, {"at", 9}});
         return LimitLevel(Straights(500), props);
       },
       "props: must be a list of 0 to 120 props, got 121"},
  };
  for (const std::string& kind : kKinds)
    cases.push_back({"propsOfKind",
                     [kind](size_t over) {
                       return LimitLevel(Straights(500),
                                         PropsAlong(500, {kind}, kMaxPropsOfAKind + over));
                     },
                     "props: has 31 of kind \"" + kind + "\", at most 30 of a kind allowed"});
  return cases;
}

TEST(LevelLimits, AFileAtEachLimitIsReadAndOnePastItIsRefusedNamingTheField) {
  for (const LimitCase& c : Cases()) {
    SCOPED_TRACE(c.what + (": " + c.refusal));
    LevelFile lf;
    std::string error;
    EXPECT_TRUE(ParseLevelFile(c.make(0).dump(), kName, lf, &error)) << error;
    EXPECT_FALSE(ParseLevelFile(c.make(1).dump(), kName, lf, &error));
    EXPECT_EQ(error, std::string(kName) + ": " + c.refusal);
  }
}

// The file at every limit at once, played: the level scene builds it, the props stand along the
// course and the drive begins.
class LevelAtTheLimits : public ::testing::Test {
 protected:
  LevelAtTheLimits() {
    dir =
        std::filesystem::temp_directory_path() / ("tethered_limits_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "levels");
    std::ofstream(dir / kName) << testing::EverythingAtTheLimits().dump();
    saved = SetAssetSource(AssetFolder(dir, AssetFolder(AssetDir())));
  }
  ~LevelAtTheLimits() override {
    SetAssetSource(std::move(saved));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
  std::unique_ptr<AssetSource> saved;
};

TEST_F(LevelAtTheLimits, IsBuiltAndDriven) {
  const Json file = testing::EverythingAtTheLimits();
  ASSERT_EQ(file["pieces"].size(), kMaxPieces);
  ASSERT_EQ(file["props"].size(), kMaxProps);
  testing::LevelRun run;
  run.game.engine().Get<Log>().SetEcho(false);
  run.EnterTestMode(1);
  run.DismissInstruction();
  run.game.Run(3);
  EXPECT_TRUE(run.game.Events("levelerror").empty());
  ASSERT_NE(run.game.Find("Level1"), nullptr);
  EXPECT_NE(run.game.Find("Piece200_straight"), nullptr);
  size_t trains = 0, lights = 0;
  for (auto& o : run.game.engine().Objects()) {
    trains += o->Name() == "Train";
    lights += o->Name() == "EmergencyVehicle";
  }
  EXPECT_EQ(trains, kMaxProps / 4);
  EXPECT_EQ(lights, kMaxProps / 4);
  EXPECT_FALSE(run.gm().isLevelFail);
}

}  // namespace
}  // namespace tethered::scenes
