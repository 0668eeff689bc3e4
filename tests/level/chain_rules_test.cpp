// The chain and the computer partner on the real level scene, driven by a scripted player: what
// a person's small mistakes do to the chain (nothing), what real faults do (tear it), and that
// leaving the road is a crash that a save point rescues, with the chain whole again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "level/course_info.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

// What the scripted player does at a moment of its drive.
struct Command {
  float side = 0;        // metres off the left lane's centre, + towards the partner
  float speedDelta = 0;  // km/h more than the partner
  float gas = -1;        // >= 0: this pedal, instead of keeping the partner's pace
  float brake = 0;
  float steer = 2;  // -1..1: this steering, instead of keeping the lane
};

// Keeps the left lane (or an offset from it) at the partner's pace, as a careful person does,
// unless told otherwise; inputs go straight to the player's vehicle.
class ScriptedPlayer {
 public:
  explicit ScriptedPlayer(LevelRun& run) : run_(run) {}

  void Step(const Command& c) {
    GameManager& gm = run_.gm();
    GameObject& body = run_.body();
    auto* car = body.GetComponent<VehicleController>();
    auto* partner = gm.aiVehicle->GetComponent<VehicleController>();
    const CourseInfo& course = *gm.myLevel->GetComponent<CourseInfo>();
    const float speed = car->CurrentSpeedKmh();
    const auto me = course.NearestTo(body.transform().Position());
    const auto them = course.NearestTo(gm.aiVehicle->transform().Position());

    const float look = std::max(6.0f, std::fabs(speed) / 3.6f * 0.8f);
    const Vec3 p = course.PointAt(me.distance + look);
    const Vec3 dir = (course.PointAt(me.distance + look + 1) - p).Normalized();
    const Vec3 right = Vec3{dir.z, 0, -dir.x}.Normalized();
    const Vec3 aim = p - right * (course.laneOffset - c.side);
    const Vec3 local = body.transform().InverseTransformPoint(aim);
    const float alpha = std::atan2(local.x, std::max(local.z, 0.1f));
    const float wheel = std::atan(2 * 2.6f * std::sin(alpha) / look) * kRadToDeg;
    const float limit = car->design.SteerLimitAt(std::fabs(speed));
    float steer = std::clamp(wheel / limit, -1.0f, 1.0f);

    float want = partner->CurrentSpeedKmh() + c.speedDelta;
    if (c.speedDelta == 0) want += std::clamp((them.distance - me.distance) * 4.0f, -10.0f, 10.0f);
    float gas = std::clamp((want - speed) * 0.5f + 0.3f, 0.0f, 1.0f);
    float brake = speed > want + 2 ? 0.15f : 0;
    if (!gm.startAiController) gas = 1;  // the partner waits for the first gas
    if (c.gas >= 0) gas = c.gas, brake = c.brake;
    if (c.steer <= 1) steer = c.steer;
    car->SetInput({.gas = gas, .brake = brake, .steer = steer});
  }

 private:
  LevelRun& run_;
};

// Enters `level` with the controls up at once (as after Retry), a fixed partner and the given
// garage vehicle.
void Enter(LevelRun& run, int level, int carIndex) {
  GameManager::isRetryClick = true;
  run.EnterFromMenu(level, carIndex);
  run.game.Frames(2);
}

// Drives `seconds` of game time, the command chosen from the time since `from`.
template <class F>
void Drive(LevelRun& run, ScriptedPlayer& player, double seconds, F command) {
  const double start = run.Now();
  while (run.Now() < start + seconds) {
    player.Step(command(run.Now() - start));
    run.game.Frames(1);
  }
}

// Drives the lane until the first save point is collected, and 3 s on.
bool PastTheFirstSavePoint(LevelRun& run, ScriptedPlayer& player) {
  if (!run.RunUntil(
          [&] {
            player.Step({});
            return SavePointHandler::HasSavePoint();
          },
          90))
    return false;
  Drive(run, player, 3, [](double) { return Command{}; });
  return true;
}

// Sets the computer vehicle beyond the road's right edge.
void PushThePartnerOverTheEdge(LevelRun& run) {
  GameObject& ai = *run.gm().aiVehicle;
  const CourseInfo& course = *run.gm().myLevel->GetComponent<CourseInfo>();
  const auto at = course.NearestTo(ai.transform().Position());
  const Vec3 right = Vec3{at.direction.z, 0, -at.direction.x}.Normalized();
  ai.transform().SetPosition(ai.transform().Position() + right * 6.5f);
}

std::vector<std::string> Outcomes(LevelRun& run) {
  std::vector<std::string> out;
  for (auto& e : run.game.Events("outcome")) out.push_back(e.String("what"));
  return out;
}

int JointsHolding(LevelRun& run) {
  int n = 0;
  for (GameObject* l : run.game.FindAny("Chain")->Children())
    n += static_cast<int>(l->GetComponents<Joint>().size());
  return n;
}

struct Manoeuvre {
  const char* what;
  bool tears;
  double seconds;  // how long it lasts, from 8 s into the drive
  Command command;
};

// A person's late reactions and a metre off the lane hold; braking hard against the pull and
// swerving away at full lock tear it.
const Manoeuvre kManoeuvres[] = {
    {"keeps its lane and the partner's pace", false, 10, {}},
    {"rides a metre off its lane, away from the partner", false, 8, {.side = -1}},
    {"rides a metre and a half off its lane, towards the partner", false, 8, {.side = 1.5f}},
    {"runs 5 km/h slower for 4 s", false, 4, {.speedDelta = -5}},
    {"runs 5 km/h faster for 4 s", false, 4, {.speedDelta = 5}},
    {"lifts off the gas for 2 s", false, 2, {.gas = 0}},
    {"brakes lightly for 2 s", false, 2, {.gas = 0, .brake = 0.3f}},
    {"brakes hard against the pull", true, 2, {.gas = 0, .brake = 1}},
    {"swerves away at full lock for half a second", true, 0.5, {.steer = -1}},
};

TEST(ChainManoeuvres, SmallMistakesHoldAndRealFaultsTear) {
  // The lightest garage vehicle and one of the heaviest: the chain's strength follows the mass.
  for (int carIndex : {0, 5}) {
    for (const Manoeuvre& m : kManoeuvres) {
      SCOPED_TRACE(std::string(m.what) + ", vehicle " + std::to_string(carIndex));
      LevelRun run;
      Enter(run, 1, carIndex);
      ScriptedPlayer player(run);
      Drive(run, player, 8, [](double) { return Command{}; });
      ASSERT_EQ(Physics::BrokenJointCount(run.game.engine()), 0) << "torn before the manoeuvre";
      Drive(run, player, m.seconds, [&](double) { return m.command; });
      Drive(run, player, 6, [](double) { return Command{}; });  // back to the lane and the pace
      const std::vector<std::string> outcomes = Outcomes(run);
      if (m.tears) {
        ASSERT_FALSE(outcomes.empty());
        EXPECT_EQ(outcomes.front(), "chain");
      } else {
        EXPECT_TRUE(outcomes.empty()) << outcomes.front();
        EXPECT_EQ(JointsHolding(run), 13);
        // Still driving together.
        EXPECT_GT(run.body().GetComponent<VehicleController>()->CurrentSpeedKmh(), 20);
      }
    }
  }
}

// The partner keeps to its own lane through the bends and leaves the player's vehicle room when
// it comes over.
TEST(ComputerPartner, KeepsItsLaneAndMakesRoomForThePlayer) {
  LevelRun run;
  Enter(run, 3, 26);  // the widest vehicle, through level 3's banked bends
  ScriptedPlayer player(run);
  const CourseInfo& course = *run.gm().myLevel->GetComponent<CourseInfo>();
  auto* driver = run.gm().aiVehicle->GetComponent<AIDriver>();
  float worst = 0;
  const auto watch = [&](double) {
    const auto them = course.NearestTo(run.gm().aiVehicle->transform().Position());
    if (run.gm().startAiController) worst = std::max(worst, std::fabs(them.side - 2.5f));
    return Command{};
  };
  Drive(run, player, 45, watch);  // through the first banked bend and the drop, before the finish
  EXPECT_LT(worst, 0.3f) << "off its lane in a bend";
  ASSERT_GT(driver->sideRoom, 1.0f);
  // The player comes two and a half metres over towards the partner: the partner moves aside.
  Drive(run, player, 6, [](double) { return Command{.side = 2.5f}; });
  EXPECT_GT(driver->SideShift(), 0.4f);
  const auto them = course.NearestTo(run.gm().aiVehicle->transform().Position());
  EXPECT_GT(them.side, 2.5f + 0.4f);
  EXPECT_TRUE(Outcomes(run).empty());
  // And goes back to its lane once the player has.
  Drive(run, player, 8, [](double) { return Command{}; });
  EXPECT_LT(std::fabs(driver->SideShift()), 0.05f);
}

// Steering off the road, anywhere: the fall tears the chain or not, but the outcome is the crash.
struct FallCase {
  int level;
  double drive;  // seconds of driving before steering off
};

TEST(Falls, SteeringOffTheRoadIsACrashNotATornChain) {
  const FallCase cases[] = {{1, 12}, {1, 30}, {1, 50}, {3, 10}, {3, 25},
                            {3, 45}, {6, 10}, {6, 20}, {6, 35}, {6, 50}};
  for (const FallCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " after " + std::to_string(c.drive) + " s");
    LevelRun run;
    Enter(run, c.level, 2);
    ScriptedPlayer player(run);
    Drive(run, player, c.drive, [](double) { return Command{}; });
    ASSERT_TRUE(Outcomes(run).empty());
    ASSERT_TRUE(run.RunUntil(
        [&] {
          player.Step({.gas = 1, .steer = -1});
          return PlayerManager::isCollided;
        },
        8));
    run.game.Run(3);
    const std::vector<std::string> outcomes = Outcomes(run);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.front(), "crash");
    EXPECT_FALSE(ChainLink::isLevelFail);
  }
}

TEST(Falls, AfterASavePointContinueBringsThePairBackOnTheRoadWithTheChainWhole) {
  LevelRun run;
  Enter(run, 1, 0);
  ScriptedPlayer player(run);
  ASSERT_TRUE(PastTheFirstSavePoint(run, player));
  ASSERT_TRUE(run.RunUntil(
      [&] {
        player.Step({.gas = 1, .steer = -1});
        return PlayerManager::isCollided;
      },
      8));
  ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().preLevelFailPage); }, 2.5));
  EXPECT_EQ(Outcomes(run), std::vector<std::string>{"crash"});

  ASSERT_TRUE(run.game.Press("WatchVideoAndContinue"));
  run.game.Run(1.5);
  EXPECT_EQ(JointsHolding(run), 13);
  EXPECT_EQ(run.Label("chainWord")->text, "SLACK");  // the gauge reads the mended chain
  const CourseInfo& course = *run.gm().myLevel->GetComponent<CourseInfo>();
  GameObject& ai = *run.gm().aiVehicle;
  const auto me = course.NearestTo(run.body().transform().Position());
  const auto them = course.NearestTo(ai.transform().Position());
  EXPECT_NEAR(me.side, -2.5f, 0.5f);
  EXPECT_NEAR(them.side, 2.5f, 0.5f);
  EXPECT_NEAR(them.distance, me.distance, 1.0f);
  for (auto* car :
       {run.body().GetComponent<VehicleController>(), ai.GetComponent<VehicleController>()})
    for (int i = 0; i < car->WheelCount(); ++i) EXPECT_TRUE(car->WheelGrounded(i));

  // Driving works on: together along the course, nothing torn.
  Drive(run, player, 15, [](double) { return Command{}; });
  EXPECT_GT(course.NearestTo(run.body().transform().Position()).distance, me.distance + 60);
  EXPECT_EQ(Outcomes(run), (std::vector<std::string>{"crash", "continue"}));
  EXPECT_EQ(JointsHolding(run), 13);
}

// The computer vehicle pushed over the edge tears the chain while the player's vehicle stays on
// the road: that fall is the crash too, never a torn chain.
TEST(Falls, ThePartnerGoingOverTheEdgeIsACrash) {
  LevelRun run;
  Enter(run, 1, 0);
  ScriptedPlayer player(run);
  Drive(run, player, 12, [](double) { return Command{}; });
  ASSERT_TRUE(Outcomes(run).empty());
  PushThePartnerOverTheEdge(run);
  ASSERT_TRUE(run.RunUntil(
      [&] {
        player.Step({.gas = 0, .brake = 1});
        return PlayerManager::isCollided;
      },
      6));
  run.game.Run(3);
  EXPECT_EQ(Outcomes(run), std::vector<std::string>{"crash"});
  EXPECT_FALSE(ChainLink::isLevelFail);
}

// Continued from, the partner's fall is over: the links still loose until they rejoin do not
// decide the same crash a second time.
TEST(Falls, ThePartnersFallAfterASavePointIsContinuedFromOnce) {
  LevelRun run;
  Enter(run, 1, 0);
  ScriptedPlayer player(run);
  ASSERT_TRUE(PastTheFirstSavePoint(run, player));
  PushThePartnerOverTheEdge(run);
  ASSERT_TRUE(run.RunUntil(
      [&] {
        player.Step({.gas = 0, .brake = 1});
        return run.Shown(run.gm().preLevelFailPage);
      },
      8));
  ASSERT_EQ(Outcomes(run), std::vector<std::string>{"crash"});

  ASSERT_TRUE(run.game.Press("WatchVideoAndContinue"));
  run.game.Run(1.5);
  EXPECT_FALSE(run.Shown(run.gm().preLevelFailPage));
  EXPECT_EQ(JointsHolding(run), 13);
  Drive(run, player, 10, [](double) { return Command{}; });
  EXPECT_EQ(Outcomes(run), (std::vector<std::string>{"crash", "continue"}));
  EXPECT_EQ(JointsHolding(run), 13);
}

// A run that the torn chain has ended stays ended: the fall that follows is no second outcome
// and brings no popup over the level-fail page.
TEST(Falls, AFallAfterTheChainHasFailedTheLevelDecidesNothing) {
  LevelRun run;
  Enter(run, 1, 0);
  ScriptedPlayer player(run);
  Drive(run, player, 8, [](double) { return Command{}; });
  Drive(run, player, 0.5, [](double) { return Command{.steer = -1}; });
  ASSERT_TRUE(run.RunUntil(
      [&] {
        player.Step({.gas = 0, .brake = 1, .steer = 0});
        return ChainLink::isLevelFail;
      },
      4));
  ASSERT_EQ(Outcomes(run), std::vector<std::string>{"chain"});
  const CourseInfo& course = *run.gm().myLevel->GetComponent<CourseInfo>();
  GameObject& body = run.body();
  ASSERT_TRUE(run.RunUntil(
      [&] {
        player.Step({.gas = 1, .steer = -1});
        const Vec3 p = body.transform().Position();
        return p.y < course.NearestTo(p).point.y - 4;
      },
      8));
  run.game.Run(4);
  EXPECT_EQ(Outcomes(run), std::vector<std::string>{"chain"});
  EXPECT_TRUE(run.Shown(run.gm().levelFailPage));
  EXPECT_FALSE(run.Shown(run.gm().preLevelFailPage));
}

}  // namespace
}  // namespace tethered
