// Trains, obstacle starters, the finish-style trigger and the fill indicator.
#include <gtest/gtest.h>

#include "level/chain_link.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "props/hazards.h"
#include "props/prop_animator.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

// Drives trains, animated obstacles, the completion trigger and the fill indicator inside a
// RuntimeEngine and checks where things stand after a given stretch of game time. Tests either let
// the engine run frames, so that movement and contacts come about by themselves, or call
// OnTriggerEnter directly where just the reaction to a tag matters. One prop's outcome may be read
// from another: the train's contact with its marker shows as the stopper's animator becoming
// enabled. ChainLink::isLevelFail and CheckTrigger::isLevelComplete are static and so shared by
// all tests in the process.
class HazardTest : public ::testing::Test {
 protected:
  HazardTest() { e.Get<Log>().SetEcho(false); }
  // The static flags outlive the engine, so without this reset a failed or completed level would
  // carry over into the next test.
  ~HazardTest() override {
    ChainLink::isLevelFail = false;
    CheckTrigger::isLevelComplete = false;
  }
  // A stopper barrier that swings down when its animation runs.
  GameObject& Stopper() {
    GameObject& s = e.CreateObject("Stopper");
    auto& anim = s.AddComponent<PropAnimator>();
    anim.turnBy = {0, 0, -90};
    // Disabled so that the swing waits; Enabled() turning true is then the sign that the train met
    // its marker.
    anim.SetEnabled(false);
    return s;
  }
  RuntimeEngine e;
};

TEST_F(HazardTest, TrainStopsFiveSecondsAfterItsMarkerCube) {
  GameObject& stopper = Stopper();
  GameObject& train = e.CreateObject("Train");
  auto& hull = train.AddComponent<BoxCollider>();
  hull.size = {3, 3, 10};
  hull.isTrigger = true;
  train.AddComponent<Rigidbody>().SetKinematic(true);
  auto& move = train.AddComponent<MoveTrain>();
  move.moveTrain = true;
  move.moveUnitsperSeccond = {10, 0, 0};
  move.trainStoperAnim = stopper.ref();
  GameObject& cube = e.CreateObject("Marker");
  cube.SetTag("TrainCube");
  cube.transform().SetPosition({30, 0, 0});
  auto& box = cube.AddComponent<BoxCollider>();
  box.isTrigger = true;

  float reachedAt = -1;
  // Contact is due after about 2.8 s, 28 units at 10 a second; the bound makes a train that misses
  // its marker fail instead of looping forever.
  for (int i = 0; i < 60 * 4 && reachedAt < 0; ++i) {
    e.Step();
    if (stopper.GetComponent<PropAnimator>()->Enabled()) reachedAt = e.time().time;
  }
  ASSERT_GT(reachedAt, 0) << "the train never reached its marker; at x "
                          << train.transform().Position().x;
  float xAtMarker = train.transform().Position().x;
  // The hull reaches 1.5 ahead of the train's centre along x and the cube's box 0.5 towards it, so
  // they touch at x = 28.
  EXPECT_NEAR(xAtMarker, 30 - 2, 1.0f);  // its front meets the cube
  e.RunFor(4.9);
  EXPECT_TRUE(move.moveTrain);  // runs on while the stopper swings
  EXPECT_NEAR(train.transform().Position().x, xAtMarker + 49, 0.5f);
  // A turn of -90 reads back as 270, so a value below 271 means the swing is all but finished.
  EXPECT_LT(stopper.transform().LocalEulerAngles().z, 360 - 89);
  e.RunFor(0.2);
  EXPECT_FALSE(move.moveTrain);
  float stoppedAt = train.transform().Position().x;
  EXPECT_NEAR(stoppedAt, xAtMarker + 50, 0.5f);
  e.RunFor(3);
  EXPECT_FLOAT_EQ(train.transform().Position().x, stoppedAt);  // halted for good
}

struct TrainAxesCase {
  const char* name;
  Space space;
  Vec3 want;  // after one second at (0, 0, 5) with the train turned 90 degrees
};

class TrainAxes : public HazardTest, public ::testing::WithParamInterface<TrainAxesCase> {};

// A quarter turn about y points the train's own z axis along world x, so the same velocity ends at
// (5, 0, 0) in its own axes and at (0, 0, 5) in world axes.
TEST_P(TrainAxes, VelocityFollowsTheChosenAxes) {
  GameObject& train = e.CreateObject("Train");
  train.transform().SetEulerAngles({0, 90, 0});
  auto& move = train.AddComponent<MoveTrain>();
  move.moveTrain = true;
  move.moveUnitsperSeccond = {0, 0, 5};
  move.space = GetParam().space;
  e.RunFor(1);
  Vec3 p = train.transform().Position();
  EXPECT_NEAR(p.x, GetParam().want.x, 0.05f);
  EXPECT_NEAR(p.z, GetParam().want.z, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Trains, TrainAxes,
                         ::testing::Values(TrainAxesCase{"World", Space::World, {0, 0, 5}},
                                           TrainAxesCase{"Own", Space::Self, {5, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HazardTest, TrainLeftStillByTheSceneNeverMoves) {
  GameObject& train = e.CreateObject("Train");
  train.AddComponent<MoveTrain>().moveUnitsperSeccond = {10, 0, 0};
  e.RunFor(2);
  EXPECT_FLOAT_EQ(train.transform().Position().x, 0);
}

TEST_F(HazardTest, ObstacleStandsStillUntilThePlayerArrives) {
  GameObject& barrier = e.CreateObject("Barrier");
  auto& anim = barrier.AddComponent<PropAnimator>();  // left enabled: the starter holds it
  anim.moveBy = {0, 4, 0};
  anim.duration = 2;
  // Being the barrier's child is the starter's one link to the animator; no field is set to
  // connect them.
  GameObject& volume = e.CreateObject("Start", &barrier);
  volume.transform().SetLocalPosition({0, 0, -10});
  volume.AddComponent<BoxCollider>().isTrigger = true;
  auto& starter = volume.AddComponent<animstart>();
  e.RunFor(1);
  EXPECT_FALSE(anim.Enabled());
  EXPECT_FLOAT_EQ(barrier.transform().Position().y, 0);
  GameObject& car = e.CreateObject("Car");
  car.SetTag("Link");  // not the player: nothing happens
  auto& carBox = car.AddComponent<BoxCollider>();
  starter.OnTriggerEnter(carBox);
  EXPECT_FALSE(anim.Enabled());
  car.SetTag("Player");
  starter.OnTriggerEnter(carBox);
  EXPECT_TRUE(anim.Enabled());
  e.RunFor(1);
  EXPECT_NEAR(barrier.transform().Position().y, 2, 0.1f);
  // Runs to 2.5 s, past the 2 s duration, to show that the barrier holds at 4 and does not
  // overshoot.
  e.RunFor(1.5);
  EXPECT_NEAR(barrier.transform().Position().y, 4, 1e-3f);
}

TEST_F(HazardTest, CheckTriggerShowsItsObjectOnlyWhileTheChainHolds) {
  GameObject& shown = e.CreateObject("Done");
  GameObject& volume = e.CreateObject("Check");
  auto& check = volume.AddComponent<CheckTrigger>();
  check.LevelComplete = shown.ref();
  CheckTrigger::isLevelComplete = true;  // left over from an earlier level
  // The first frame both clears the stale flag and hides the object.
  e.Step();
  EXPECT_FALSE(CheckTrigger::isLevelComplete);
  EXPECT_FALSE(shown.ActiveSelf());
  GameObject& car = e.CreateObject("Car");
  car.SetTag("Player");
  auto& carBox = car.AddComponent<BoxCollider>();
  ChainLink::isLevelFail = true;
  check.OnTriggerEnter(carBox);
  EXPECT_FALSE(CheckTrigger::isLevelComplete);
  EXPECT_FALSE(shown.ActiveSelf());
  // Nothing but this flag changes between the two calls, so it alone decides whether the contact
  // counts.
  ChainLink::isLevelFail = false;
  check.OnTriggerEnter(carBox);
  EXPECT_TRUE(CheckTrigger::isLevelComplete);
  EXPECT_TRUE(shown.ActiveSelf());
}

class FillerTest : public HazardTest {
 protected:
  FillerTest() {
    GameObject& canvas = e.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    holder = &e.CreateObject("Fill", &canvas);
    // Inactive before the filler is added, so each test chooses the moment when filling begins.
    holder->SetActive(false);
    image = &holder->AddComponent<Image>();
    // Neither empty nor full, so a fill that failed to restart from 0 would show.
    image->fillAmount = 0.7f;
    filler = &holder->AddComponent<ParkingFiller>();
    filler->filler = image->refAs<Image>();
  }
  GameObject* holder = nullptr;
  Image* image = nullptr;
  ParkingFiller* filler = nullptr;
};

// The fill grows by 0.35 a second: 0.98 after 2.8 s, and full after 1 / 0.35, about 2.86 s.
TEST_F(FillerTest, FillsOverAboutTwoPointEightSixSecondsThenHides) {
  holder->SetActive(true);
  e.RunFor(1);
  EXPECT_NEAR(image->fillAmount, 0.35f, 0.01f);
  e.RunFor(1.8);  // 2.8 s
  EXPECT_TRUE(holder->ActiveSelf());
  EXPECT_LT(image->fillAmount, 1);
  e.RunFor(0.15);
  EXPECT_FALSE(holder->ActiveSelf());
  EXPECT_FLOAT_EQ(image->fillAmount, 1);
  holder->SetActive(true);  // shown again: starts from empty
  e.Step();
  EXPECT_FLOAT_EQ(image->fillAmount, 0);
}

TEST_F(FillerTest, HiddenHalfWayRestartsFromEmpty) {
  holder->SetActive(true);
  e.RunFor(1.5);
  // Off and on again with no frame between, so the restart cannot depend on a frame having passed
  // while hidden.
  holder->SetActive(false);
  holder->SetActive(true);
  e.Step();
  EXPECT_FLOAT_EQ(image->fillAmount, 0);
}

TEST_F(FillerTest, StaysEmptyWhileTimeStands) {
  e.SetTimeScale(0);
  holder->SetActive(true);
  // Longer than a whole fill takes, so any use of unscaled time would have filled and hidden it.
  e.RunFor(3);
  EXPECT_FLOAT_EQ(image->fillAmount, 0);
  EXPECT_TRUE(holder->ActiveSelf());
  e.SetTimeScale(1);
  e.RunFor(1);
  EXPECT_NEAR(image->fillAmount, 0.35f, 0.01f);
}

}  // namespace
}  // namespace tethered
