// The road's hazards in a real level scene, one kind at a time on a straight stand-in course:
// a pair that drives on into one has its run ended; the built-in player and the novice, who
// heed the lamps, stop and pass; and nothing reaches the lanes before the lamps have flashed and
// the warning has sounded for at least two seconds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/autoplay.h"
#include "level/course_info.h"
#include "level/game_manager.h"
#include "platform/assets.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "props/road_hazards.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"
#include "tests/app/level_test_mode.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

namespace fs = std::filesystem;

constexpr int kLevel = 26;        // after the shipped ones, so they stay as they are
constexpr float kHazardAt = 300;  // metres along the stand-in course
// Where the lamps start for the pair's front, metres short of the stop line: well before the
// decision line at the level's 35 km/h, so a driver who heeds them stops.
constexpr float kWarnedAt = 60;
// The lamps start so that a pair that drives on at the level's speed meets the middle of the
// danger.
constexpr float kMidDanger = -1;

struct KindCase {
  const char* name;
  HazardKind kind;
  const char* entry;  // the level file's "hazards" entry
};

const KindCase kKinds[] = {
    {"gate", HazardKind::Gate, R"({"kind": "gate", "at": 300})"},
    {"train", HazardKind::Train, R"({"kind": "train", "at": 300})"},
    {"swing", HazardKind::Swing, R"({"kind": "swing", "at": 300, "side": "left"})"},
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class HazardDrive : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hazard-drive-" + std::to_string(::getpid()));
    fs::create_directories(dir / "levels");
    std::ofstream(dir / "levels/level26.json") << R"({
      "level": 26, "name": "Hazard Test", "theme": "sunny", "aiSpeed": 35, "timeToReach": 200,
      "levelReward": 725, "savePoints": [150],
      "pieces": [{"type": "straight", "length": 600}],
      "hazards": [)" << GetParam().entry << "]}";
    saved = SetAssetSource(AssetFolder(dir, AssetFolder(AssetDir())));
    testing::GameHarness::ResetClassState();
  }
  void TearDown() override {
    testing::GameHarness::ResetClassState();
    SetAssetSource(std::move(saved));
    fs::remove_all(dir);
  }

  struct Run {
    bool hit = false;        // a "hazard" hit was reported
    bool crashed = false;    // the run's outcome was a crash
    bool otherEnd = false;   // another outcome (chain, time) came first
    bool passed = false;     // the pair got beyond the hazard with the run going on
    float dangerStart = -1;  // the player's distance as the danger began
    bool inDanger = false;   // a vehicle of the pair was between the lines during the danger
    float slowest = 1e9f;    // km/h: the player's least speed from the lamps' start to the hazard
  };

  // A heeding driver's run: untouched and through, and the lamps came on in time to stop, so it
  // held back (a pair that drives on is at the hazard when the danger starts).
  static void ExpectHeldBackAndPassed(const Run& run) {
    EXPECT_FALSE(run.hit);
    EXPECT_FALSE(run.crashed || run.otherEnd);
    EXPECT_TRUE(run.passed);
    EXPECT_FALSE(run.inDanger) << "a vehicle of the pair was at the hazard while it was dangerous";
    ASSERT_GT(run.dangerStart, 0);
    EXPECT_LT(run.dangerStart, kHazardAt - 2 * RoadHazard::kVehicleReach);
  }

  // Drives the stand-in level with the built-in player (as a novice, or ignoring the hazards
  // with its partner), the lamps starting as the pair's front comes within `warnedAt` metres of
  // the stop line (kMidDanger: in time to meet the danger's middle).
  Run Drive(bool heed, bool novice, float warnedAt = kWarnedAt) {
    Run run;
    RuntimeEngine engine;
    testing::PrepareLevelTestMode(engine, kLevel);
    app::Autoplay player;
    player.heedHazards = heed;
    if (novice) player.DriveAsNovice(3);
    engine.AddSystem(&player);
    engine.LoadSceneNow(scenes::kLevelScene);
    bool timed = false;
    HazardPhase was = HazardPhase::Clear;
    while (engine.time().time < 150) {
      engine.Step();
      for (auto& r : engine.Get<EventLog>().Records()) {
        if (r.kind == "hazard" && r.String("what") == "hit") run.hit = true;
        if (r.kind == "outcome" && r.String("what") == "crash") run.crashed = true;
        if (r.kind == "outcome" && r.String("what") != "crash" && r.String("what") != "complete")
          run.otherEnd = true;
      }
      if (run.crashed || run.otherEnd) break;
      GameManager* gm = GameManager::_instance.get();
      GameObject* body = gm ? gm->PlayerBody() : nullptr;
      auto* course = gm && gm->myLevel ? gm->myLevel->GetComponent<CourseInfo>() : nullptr;
      auto hazards = RoadHazard::InPlay(engine);
      if (!body || !course || hazards.size() != 1) continue;
      RoadHazard& h = *hazards[0];
      if (!heed)
        if (GameObject* pacer = engine.FindIncludingInactive("HazardPacer"))
          pacer->SetActive(false);
      const float at = course->NearestTo(body->transform().Position()).distance;
      const float partner = course->NearestTo(gm->aiVehicle->transform().Position()).distance;
      const float front = std::max(at, partner);
      const float onset =
          warnedAt != kMidDanger
              ? warnedAt
              : h.StopLine() - h.at + gm->aiSped / 3.6f * (h.cycle.warning + h.cycle.danger / 2);
      if (!timed && front >= h.StopLine() - onset) {
        // The warning starts now: the cycle is moved to its beginning.
        h.offset -= static_cast<float>(h.CycleTime());
        timed = true;
      } else if (!timed) {
        // Until then the lamps stay dark, the hazard held in its quiet.
        h.offset -= static_cast<float>(h.CycleTime() - h.cycle.warning - h.cycle.danger - 0.5);
      }
      if (timed && at < h.ClearLine())
        if (auto* car = body->GetComponent<VehicleController>())
          run.slowest = std::min(run.slowest, std::fabs(car->CurrentSpeedKmh()));
      auto between = [&](float d) { return d > h.StopLine() && d < h.ClearLine(); };
      if (timed && h.Phase() == HazardPhase::Danger && (between(at) || between(partner)))
        run.inDanger = true;
      if (timed && was != HazardPhase::Danger && h.Phase() == HazardPhase::Danger &&
          run.dangerStart < 0)
        run.dangerStart = at;
      was = h.Phase();
      if (at > h.ClearLine() + 40) {
        run.passed = true;
        break;
      }
    }
    engine.RemoveSystem(&player);
    return run;
  }

  fs::path dir;
  std::unique_ptr<AssetSource> saved;
};

TEST_P(HazardDrive, APairThatIgnoresItHasItsRunEnded) {
  Run run = Drive(/*heed=*/false, /*novice=*/false, kMidDanger);
  EXPECT_TRUE(run.inDanger);
  EXPECT_TRUE(run.hit) << "the moving part never touched the pair";
  EXPECT_TRUE(run.crashed) << "the touch did not end the run as a crash";
  EXPECT_FALSE(run.passed);
}

TEST_P(HazardDrive, TheBuiltInPlayerHoldsBackAndPasses) {
  ExpectHeldBackAndPassed(Drive(/*heed=*/true, /*novice=*/false));
}

TEST_P(HazardDrive, TheNoviceHoldsBackForTheLampsAndPasses) {
  ExpectHeldBackAndPassed(Drive(/*heed=*/true, /*novice=*/true));
}

// The lamps come on just either side of the decision line: a pair a little short of it stops
// at the stop line, one a little past it drives on and is through before the danger, the
// computer partner and the player (built in or novice) making the same call, so the chain holds.
struct Onset {
  const char* name;
  bool novice;
  float pastLine;  // metres the pair's front is past the decision line as the lamps come on
  bool stops;
};

TEST_P(HazardDrive, EitherSideOfTheDecisionLineThePairStopsOrGoesTogether) {
  const float speed = 35 / 3.6f;  // the stand-in level's
  const Onset onsets[] = {{"built-in, 1 m short", false, -1, true},
                          {"built-in, 1 m past", false, 1, false},
                          {"novice, 1 m short", true, -1, true},
                          {"novice, 1 m past", true, 1, false},
                          {"built-in, at the stop line", false, DecisionGap(speed), false}};
  for (const Onset& o : onsets) {
    SCOPED_TRACE(o.name);
    Run run = Drive(/*heed=*/true, o.novice, DecisionGap(speed) - o.pastLine);
    EXPECT_FALSE(run.hit);
    EXPECT_FALSE(run.crashed || run.otherEnd) << "the run ended (the chain, if not a crash)";
    EXPECT_TRUE(run.passed);
    EXPECT_FALSE(run.inDanger) << "a vehicle of the pair was at the hazard while it was dangerous";
    if (o.stops)
      EXPECT_LT(run.slowest, 2) << "it did not stop at the line";
    else
      EXPECT_GT(run.slowest, 0.6f * 35) << "it held back, too close to stop gently";
  }
}

// The moving part's boxes, seen from the hazard's own place: any of them over the road, below
// a vehicle's roof, within a few metres of the crossing.
bool InTheLanes(RoadHazard& h) {
  const Transform& root = h.transform();
  for (GameObject* part : h.gameObject().Children()) {
    std::vector<GameObject*> todo{part};
    while (!todo.empty()) {
      GameObject* o = todo.back();
      todo.pop_back();
      for (GameObject* c : o->Children()) todo.push_back(c);
      auto* box = o->GetComponent<BoxCollider>();
      if (!box || !o->ActiveInHierarchy() || !o->GetComponent<HazardContact>()) continue;
      float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, z0 = 1e9f, z1 = -1e9f;
      for (int i = 0; i < 8; ++i) {
        Vec3 corner{(i & 1 ? 0.5f : -0.5f) * box->size.x, (i & 2 ? 0.5f : -0.5f) * box->size.y,
                    (i & 4 ? 0.5f : -0.5f) * box->size.z};
        Vec3 p = root.InverseTransformPoint(o->transform().TransformPoint(corner + box->center));
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y);
        z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
      }
      const float lanes = h.roadWidth / 2 - 0.5f;
      if (x1 > -lanes && x0 < lanes && y0 < 1.6f && z1 > -12 && z0 < 12) return true;
    }
  }
  return false;
}

TEST_P(HazardDrive, NothingReachesTheLanesWithoutTwoSecondsOfLampsAndSound) {
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  scenes::RegisterScenes(engine);
  auto& test = scenes::LevelSceneTestMode();
  test.enabled = true;
  test.level = kLevel;
  engine.LoadSceneNow(scenes::kLevelScene);
  engine.Step();
  auto hazards = RoadHazard::InPlay(engine);
  ASSERT_EQ(hazards.size(), 1u);
  RoadHazard& h = *hazards[0];
  EXPECT_EQ(h.kind, GetParam().kind);
  ASSERT_FALSE(h.lamps.empty());
  ASSERT_TRUE(h.sound);
  double warnedSince = -1;  // lamps lit (one of them at least) and the sound playing since
  int entries = 0, litFrames = 0, darkFrames = 0;
  bool inBefore = InTheLanes(h);
  // Two whole cycles, frame by frame.
  const double until = engine.time().time + 2 * h.cycle.Period();
  while (engine.time().time < until) {
    engine.Step();
    bool lit = false;
    for (auto& lamp : h.lamps)
      if (lamp && (lamp->material.emission.r > 0 || lamp->material.emission.g > 0)) lit = true;
    // The lamps take turns, so some frame of every pair of flashes shows one lit.
    const bool warning = h.LampsOn() && h.sound->IsPlaying();
    if (lit) ++litFrames;
    if (!h.LampsOn()) darkFrames += !lit;
    if (warning && warnedSince < 0) warnedSince = engine.time().time;
    if (!warning) warnedSince = -1;
    const bool in = InTheLanes(h);
    if (in && !inBefore) {
      ++entries;
      ASSERT_GE(warnedSince, 0) << "in the lanes with no warning at " << engine.time().time;
      EXPECT_GE(engine.time().time - warnedSince, RoadHazard::kMinWarning - 1e-6)
          << "warned only " << engine.time().time - warnedSince << " s ahead";
    }
    inBefore = in;
  }
  EXPECT_GE(entries, 1) << "the hazard never reached the lanes in two cycles";
  EXPECT_GT(litFrames, 0);
  EXPECT_GT(darkFrames, 0) << "the lamps never went dark";
}

INSTANTIATE_TEST_SUITE_P(Kinds, HazardDrive, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tethered
