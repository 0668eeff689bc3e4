// Props listed in a level file: read, built along the course, and working in the level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "camera/mini_map_controller.h"
#include "camera/slow_motion_cam_trigger.h"
#include "platform/assets.h"
#include "props/decor.h"
#include "props/hazards.h"
#include "props/prop_animator.h"
#include "scenes/level_file.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

namespace fs = std::filesystem;
using scenes::LevelProp;
using scenes::PropKind;
using testing::LevelRun;

// A level that is fine in every other way, with `props` as given.
std::vector<LevelProp> ReadProps(const std::string& props, std::vector<std::string>& warnings) {
  scenes::LevelFile lf;
  std::string error;
  // With empty `props` the key is left out altogether, so the caller can also read a level that
  // has no such field. Otherwise the text goes in as it stands and need not be a list.
  const std::string text = R"({"level": 9, "name": "Props", "theme": "city", "aiSpeed": 30,
      "timeToReach": 100, "levelReward": 10, "pieces": [{"type": "straight", "length": 600}])" +
                           (props.empty() ? "" : ", \"props\": " + props) + "}";
  // A bad prop never refuses its level.
  EXPECT_TRUE(scenes::ParseLevelFile(text, "levels/level09.json", lf, &error)) << error;
  // Assigned, not appended, so a count taken after a call covers that call alone.
  warnings = lf.warnings;
  return lf.props;
}

// The list mixes good entries with one fault each. A bad side, motion or speed keeps the prop with
// a default, while a bad kind or place, or an entry that is no object, drops it.
TEST(LevelProps, ReaderTakesEachKindAndLeavesOutWhatItCannotUse) {
  std::vector<std::string> warnings;
  auto props = ReadProps(R"([
      {"kind": "train", "at": 300, "side": "left", "track": "beside", "speed": 20},
      {"kind": "obstacle", "at": 120, "motion": "gate"},
      {"kind": "slowMotion", "at": 400},
      {"kind": "holdZone", "at": 500},
      {"kind": "lights", "at": 50, "side": "up"},
      {"kind": "sign", "at": 80},
      {"kind": "effect", "at": 90, "motion": "wobble"},
      {"kind": "volcano", "at": 10},
      {"kind": "sign"},
      {"kind": "sign", "at": -4},
      7,
      {"kind": "train", "at": 30, "speed": 500}])",
                         warnings);
  // Twelve entries less the four dropped: the volcano, the sign with no place, the sign at -4 and
  // the bare 7. The size is asserted first because the lines below index up to 7.
  ASSERT_EQ(props.size(), 8u);
  // The props stay in file order and are not sorted by distance: the train at 300 comes before the
  // obstacle at 120.
  EXPECT_EQ(props[0].kind, PropKind::Train);
  EXPECT_TRUE(props[0].left);
  EXPECT_TRUE(props[0].beside);
  EXPECT_FLOAT_EQ(props[0].speed, 20);
  EXPECT_EQ(props[1].motion, "gate");
  EXPECT_EQ(props[2].kind, PropKind::SlowMotion);
  EXPECT_EQ(props[3].kind, PropKind::HoldZone);
  EXPECT_FALSE(props[4].left);  // a bad side falls back to the right
  EXPECT_EQ(props[6].motion, "swing");
  // The twelfth entry is props[11] in the file but lands at index 7 here, as the four before it
  // are gone. Its speed of 500 is outside 1 to 60 and becomes 15.
  EXPECT_FLOAT_EQ(props[7].speed, 15);
  auto warned = [&](const std::string& fragment) {
    for (auto& w : warnings)
      if (w.find(fragment) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(
      warned("levels/level09.json: props[4].side: must be one of \"right\", \"left\", got "
             "\"up\"; using \"right\""));
  EXPECT_TRUE(warned("props[6].motion"));
  EXPECT_TRUE(warned("props[7].kind: must be one of \"train\""));
  EXPECT_TRUE(warned("got \"volcano\"; left out"));
  // The index in a message is the entry's place in the file, so dropped entries still count.
  EXPECT_TRUE(warned("props[8].at: is missing; left out"));
  EXPECT_TRUE(warned("props[9].at: must be a number from 0 to 100000, got -4; left out"));
  EXPECT_TRUE(warned("props[10]: must be an object, got a number; left out"));
  EXPECT_TRUE(warned("props[11].speed: must be a number from 1 to 60, got 500; using 15"));
  // One for each of the seven faulty entries, so the five good ones gave none.
  EXPECT_EQ(warnings.size(), 7u);
  // Having no props is no fault, but an object where the list belongs costs one warning and yields
  // no props.
  EXPECT_TRUE(ReadProps("", warnings).empty());
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(ReadProps(R"({"kind": "sign"})", warnings).empty());
  EXPECT_EQ(warnings.size(), 1u);
}

// Level 1 as shipped (it lists no props), with one prop of each kind added.
class PropsLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder, and
    // the removal clears what an earlier one with the same id may have left.
    dir = fs::temp_directory_path() / ("tethered-props-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "levels");
    std::ifstream in(AssetDir() / "levels/level01.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    // Cuts the file's closing brace, so that the text added next continues the same object and
    // closes it again.
    json.erase(json.find_last_of('}'));
    json += R"(, "props": [
      {"kind": "train", "at": 150},
      {"kind": "train", "at": 200, "track": "beside", "side": "left"},
      {"kind": "obstacle", "at": 120, "motion": "gate"},
      {"kind": "slowMotion", "at": 260},
      {"kind": "holdZone", "at": 300},
      {"kind": "lights", "at": 60},
      {"kind": "sign", "at": 80, "side": "left"},
      {"kind": "effect", "at": 100},
      {"kind": "sign", "at": 99999}]})";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(dir / "levels/level01.json") << json;
    // The altered level comes from the temporary folder and everything else from the shipped one
    // behind it. The source in use until now is kept for TearDown.
    saved = SetAssetSource(AssetFolder(dir, AssetFolder(AssetDir())));
  }
  void TearDown() override {
    // Put back before the folder goes, so that no source reading from a deleted folder stays in
    // use for later tests.
    SetAssetSource(std::move(saved));
    fs::remove_all(dir);
  }
  // Puts the player's body into a trigger volume and lets the physics report it.
  void DriveInto(LevelRun& run, GameObject& volume) {
    run.body().transform().SetPosition(volume.transform().Position());
    run.game.Frames(3);
  }
  fs::path dir;
  std::unique_ptr<AssetSource> saved;
};

TEST_F(PropsLevel, EachKindIsBuiltAlongTheCourse) {
  // Made in the test body, so it starts after SetUp has switched the assets and is gone before
  // TearDown switches them back.
  LevelRun run;
  run.EnterTestMode(1);
  run.game.Frames(3);
  int trains = 0;
  for (auto& o : run.game.engine().Objects())
    if (!o->IsDestroyed() && o->GetComponent<MoveTrain>()) ++trains;
  EXPECT_EQ(trains, 2);
  GameObject* cube = run.game.FindAny("TrainCube");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->Tag(), "TrainCube");
  EXPECT_NE(run.game.FindAny("GateLeft"), nullptr);
  EXPECT_NE(run.game.FindAny("GateRight"), nullptr);
  GameObject* effectCam = run.game.FindAny("EffectCam");
  ASSERT_NE(effectCam, nullptr);
  // This camera and the fill below are built hidden; ThePlayerSetsThemGoing checks that their
  // triggers show them.
  EXPECT_FALSE(effectCam->ActiveSelf());
  GameObject* fill = run.game.FindAny("HoldFill");
  ASSERT_NE(fill, nullptr);
  EXPECT_FALSE(fill->ActiveSelf());
  GameObject* parked = run.game.FindAny("EmergencyVehicle");
  ASSERT_NE(parked, nullptr);
  EXPECT_NE(parked->GetComponentInChildren<AmbulanceLight>(), nullptr);
  GameObject* sign = run.game.FindAny("Board");
  ASSERT_NE(sign, nullptr);
  EXPECT_NE(sign->GetComponent<MaterialOffset>(), nullptr);
  EXPECT_NE(run.game.FindAny("Dust"), nullptr);
  // Trains show on the map.
  int trainIcons = 0;
  // Adds one for each icon whose owner is a train; an icon with no owner counts as none.
  for (const MapObject& m : MiniMapController::mapObjects)
    trainIcons += m.owner() && m.owner()->GetComponent<MoveTrain>() != nullptr;
  EXPECT_EQ(trainIcons, 2);
  // The sign at 99999 is within the reader's limit of 100000, so it is only found to be too far
  // when the props are placed on the course.
  EXPECT_TRUE(run.game.engine().Get<Log>().Contains("past the finish"));
}

TEST(ShippedProps, DustWaitsForThePlayer) {
  LevelRun run;
  run.EnterTestMode(2);
  // 480 frames, or eight seconds at 60 frames a second. Checking each one catches dust that shows
  // only briefly.
  for (int i = 0; i < 60 * 8; ++i) {
    run.game.Frames(1);
    GameObject* dust = run.game.FindAny("Dust");
    // The dust removes itself once it has played, so a missing object fails here as well as a
    // visible one.
    ASSERT_TRUE(dust && !dust->ActiveSelf()) << "shown at frame " << i;
  }
}

TEST_F(PropsLevel, ThePlayerSetsThemGoing) {
  LevelRun run;
  run.EnterTestMode(1);
  run.game.Frames(3);
  run.Unchain();  // the chain would tear when the body jumps along the course
  run.game.Frames(1);
  // The train waits for the player, then runs.
  GameObject* start = run.game.FindAny("TrainStartVolume");
  ASSERT_NE(start, nullptr);
  // Taken from the volume's own starter, because the level has two trains and a search by name
  // could return the other one.
  MoveTrain* train = start->GetComponent<TrainStarter>()->train.get();
  ASSERT_NE(train, nullptr);
  EXPECT_FALSE(train->moveTrain);
  DriveInto(run, *start);
  EXPECT_TRUE(train->moveTrain);
  // The gate opens as the player nears it.
  PropAnimator* gate = run.game.FindAny("GateLeft")->GetComponent<PropAnimator>();
  EXPECT_FALSE(gate->Enabled());
  DriveInto(run, *run.game.FindAny("ObstacleStart"));
  EXPECT_TRUE(gate->Enabled());
  // None of the triggers so far may have changed the speed of time, or the slow motion check below
  // would prove nothing.
  ASSERT_DOUBLE_EQ(run.game.engine().time().timeScale, 1);
  // The hold zone shows the fill indicator, which fills and hides.
  DriveInto(run, *run.game.FindAny("HoldVolume"));
  GameObject* fill = run.game.FindAny("HoldFill");
  EXPECT_TRUE(fill->ActiveSelf());
  run.game.Run(3);
  EXPECT_FALSE(fill->ActiveSelf());
  // The dust rises and removes itself.
  Ref<GameObject> dust = run.game.FindAny("Dust")->ref();
  DriveInto(run, *run.game.FindAny("EffectVolume"));
  EXPECT_TRUE(dust && dust->ActiveSelf());
  run.game.Run(2);
  // The reference turns false when its object is destroyed; a plain pointer would be left dangling
  // here.
  EXPECT_FALSE(dust);
  // The drop's trigger slows the game for one second of game time.
  DriveInto(run, *run.game.FindAny("SlowMotionVolume"));
  EXPECT_DOUBLE_EQ(run.game.engine().time().timeScale, 0.3);
  EXPECT_TRUE(run.game.FindAny("EffectCam")->ActiveSelf());
  // At a scale of 0.3 one game second lasts 1 / 0.3, about 3.33 real seconds. The extra 0.2
  // carries the run just past the end, to about 1.06 game seconds.
  run.game.Run(1.0 / 0.3 + 0.2);
  EXPECT_DOUBLE_EQ(run.game.engine().time().timeScale, 1);
  EXPECT_FALSE(run.game.FindAny("EffectCam")->ActiveSelf());
  EXPECT_TRUE(run.game.Find("Main Camera") != nullptr);
}

}  // namespace
}  // namespace tethered
