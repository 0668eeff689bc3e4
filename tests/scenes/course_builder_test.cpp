// The course built from the shipped level files: a continuous road that wheel rays find
// everywhere, save points in the player's lane, the finish at the end, the ground below, and a
// vehicle that drives a lane from the start through the finish without touching the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/course_builder.h"
#include "scenes/level_file.h"
#include "tests/runtime_vehicle/physics_test_scene.h"

namespace tethered::scenes {
namespace {

constexpr int kVehicleLayer = 8;

// The look of a level's theme, as the level scene gives it.
const Theme& ThemeOf(const LevelFile& level) {
  static Log log;
  static const ThemeTable themes = ReadThemes(log);
  return themes.For(level.theme, log);
}
constexpr float kKerbReach = 1.5f;  // metres from the road's edge to its nearest marking

class CourseTest : public ::testing::TestWithParam<int> {
 protected:
  CourseTest() { e.Get<Log>().SetEcho(false); }

  void Build(int level) {
    std::string error;
    ASSERT_TRUE(LoadLevelFile(e, level, file, &error)) << error;
    levelObject = &e.CreateObject("Level" + std::to_string(level));
    course = BuildCourse(e, *levelObject, file, ThemeOf(file));
    e.Step();  // the physics world takes in the colliders
  }

  // What a wheel ray straight down the road's up axis finds from 1 m above the surface.
  bool RoadBelow(Vec3 onSurface, Vec3 up, RaycastHit* hit) {
    return Physics::Raycast(e, onSurface + up * 1.0f, -up, 3, hit);
  }

  RuntimeEngine e;
  LevelFile file;
  GameObject* levelObject = nullptr;
  BuiltCourse course;
};

TEST_P(CourseTest, CentreLineIsContinuousFromStartToRunOutEnd) {
  Build(GetParam());
  ASSERT_GT(course.centreLine.size(), 100u);
  EXPECT_NEAR(course.length, file.FinishDistance(), 0.01f);
  EXPECT_NEAR(course.endDistance - course.length, file.runOut, 0.5f);
  EXPECT_EQ(course.root, levelObject);
  for (size_t i = 1; i < course.centreLine.size(); ++i) {
    const Vec3 a = course.centreLine[i - 1], b = course.centreLine[i];
    const float step = (b - a).Length();
    ASSERT_LE(step, 2.5f) << "gap at point " << i;
    ASSERT_GT(step, 0.5f) << "points bunch up at " << i;
    const float flat = std::hypot(b.x - a.x, b.z - a.z);
    // Never steeper than the steepest allowed drop (about 0.63), so no steps.
    ASSERT_LE(std::fabs(b.y - a.y), flat * 0.65f) << "height jump at point " << i;
  }
  EXPECT_EQ(course.centreLine.front(), course.FrameAt(0).centre);
  const Vec3 end = course.FrameAt(course.endDistance).centre;
  EXPECT_LT((course.centreLine.back() - end).Length(), 0.01f);
}

TEST_P(CourseTest, FramesAreUprightOrthonormalAndFollowTheLine) {
  Build(GetParam());
  for (float d = 0; d <= course.endDistance; d += 3.7f) {
    const RoadFrame f = course.FrameAt(d);
    EXPECT_NEAR(f.forward.Length(), 1, 1e-3f);
    EXPECT_NEAR(f.up.Length(), 1, 1e-3f);
    EXPECT_NEAR(f.right.Length(), 1, 1e-3f);
    EXPECT_NEAR(f.forward.Dot(f.up), 0, 1e-3f);
    EXPECT_NEAR(f.forward.Dot(f.right), 0, 1e-3f);
    EXPECT_GT(f.up.y, 0.85f);  // no piece leans or climbs more than about 30 degrees
    // Forward points to where the road goes next.
    const Vec3 ahead = course.FrameAt(d + 1).centre - f.centre;
    if (d + 1 < course.endDistance) {
      EXPECT_GT(ahead.Normalized().Dot(f.forward), 0.99f) << d;
    }
    // The rotation turns the unit axes onto the frame.
    const Quat q = f.Rotation();
    EXPECT_GT(q.Rotate({0, 0, 1}).Dot(f.forward), 0.9999f);
    EXPECT_GT(q.Rotate({0, 1, 0}).Dot(f.up), 0.9999f);
    EXPECT_GT(q.Rotate({1, 0, 0}).Dot(f.right), 0.9999f);
  }
}

// Wheel rays across the whole width, every metre, find the road at the frame's height: no seam,
// no step, no hole anywhere from the start to the end of the run-out.
TEST_P(CourseTest, WheelRaysFindTheRoadEverywhereAcrossItsWidth) {
  Build(GetParam());
  int rays = 0;
  for (float d = 0.25f; d < course.endDistance - 1.5f; d += 1.0f) {
    const RoadFrame f = course.FrameAt(d);
    for (float across : {-0.48f, -0.3f, -0.21f, 0.0f, 0.21f, 0.3f, 0.48f}) {
      const Vec3 p = f.Lane(across * f.width);
      RaycastHit hit;
      ASSERT_TRUE(RoadBelow(p, f.up, &hit)) << "hole at " << d << " m, " << across;
      ASSERT_EQ(hit.gameObject()->Tag(), "Road") << d;
      ASSERT_NEAR(hit.distance, 1.0f, 0.03f) << "step at " << d << " m, " << across;
      EXPECT_GT(hit.normal.Dot(f.up), 0.995f) << d;
      ++rays;
    }
  }
  EXPECT_GT(rays, 2000);  // seven across every metre of some 400 m at least
}

// Beyond either edge a vehicle falls to the ground: no curb, no rail holds it.
TEST_P(CourseTest, LeavingTheRoadFallsOntoTheGround) {
  Build(GetParam());
  for (float d = 20; d < course.endDistance; d += 25) {
    const RoadFrame f = course.FrameAt(d);
    for (float side : {-1.0f, 1.0f}) {
      const Vec3 p = f.Lane(side * (f.width / 2 + 1.0f)) + Vec3{0, 2, 0};
      RaycastHit hit;
      ASSERT_TRUE(Physics::Raycast(e, p, {0, -1, 0}, 400, &hit)) << d;
      EXPECT_EQ(hit.gameObject()->Tag(), "Ground") << d << " side " << side;
    }
  }
}

TEST_P(CourseTest, GroundLiesWellBelowAndReachesFarAroundTheCourse) {
  Build(GetParam());
  ASSERT_NE(course.ground, nullptr);
  EXPECT_EQ(course.ground->Tag(), "Ground");
  auto* box = course.ground->GetComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isTrigger);
  const Vec3 c = course.ground->transform().Position();
  EXPECT_NEAR(c.y + box->size.y / 2, course.groundHeight, 1e-4f);
  for (const Vec3& p : course.centreLine) {
    EXPECT_GE(p.y - course.groundHeight, 4.0f);
    EXPECT_LT(std::fabs(p.x - c.x), box->size.x / 2 - 200);
    EXPECT_LT(std::fabs(p.z - c.z), box->size.z / 2 - 200);
  }
}

TEST_P(CourseTest, SavePointsSitInThePlayersLaneFacingAlongTheCourse) {
  Build(GetParam());
  ASSERT_EQ(course.savePoints.size(), file.savePoints.size());
  for (size_t i = 0; i < course.savePoints.size(); ++i) {
    GameObject* sp = course.savePoints[i];
    const RoadFrame f = course.FrameAt(file.savePoints[i]);
    const Transform& t = sp->transform();
    EXPECT_EQ(sp->Parent(), levelObject);
    // In the left lane, slightly above the road.
    const Vec3 offset = t.Position() - f.centre;
    EXPECT_NEAR(offset.Dot(f.right), -kLaneOffset, 0.02f);
    EXPECT_NEAR(offset.Dot(f.up), kSavePointHeight, 0.02f);
    EXPECT_NEAR(offset.Dot(f.forward), 0, 0.02f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(e, t.Position(), -t.Up(), 3, &hit));
    EXPECT_EQ(hit.gameObject()->Tag(), "Road");
    EXPECT_NEAR(hit.distance, kSavePointHeight, 0.03f);
    EXPECT_GT(t.Forward().Dot(f.forward), 0.9999f);
    EXPECT_GT(t.Up().Dot(f.up), 0.9999f);
    // The trigger spans the whole road, centred on it.
    auto* box = sp->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_GE(box->size.x, f.width);
    const Vec3 boxCentre = t.TransformPoint(box->center);
    EXPECT_NEAR((boxCentre - f.centre).Dot(f.right), 0, 0.02f);
    EXPECT_GT((boxCentre - f.centre).Dot(f.up), 0.5f);  // over the road, where vehicles pass
    // A visible marker that can fade.
    GameObject* sprite = sp->FindChild("Sprite");
    ASSERT_NE(sprite, nullptr);
    auto* r = sprite->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_LT(r->material.color.a, 1.0f);
    EXPECT_GT(r->mesh->vertices.size(), 0u);
  }
}

TEST_P(CourseTest, FinishTriggerSpansTheRoadAtTheEndBeforeARunOut) {
  Build(GetParam());
  ASSERT_NE(course.finish, nullptr);
  EXPECT_EQ(course.finish->Tag(), "LC");
  const RoadFrame f = course.FrameAt(course.length);
  EXPECT_LT((course.finish->transform().Position() - f.centre).Length(), 0.01f);
  EXPECT_GT(course.finish->transform().Forward().Dot(f.forward), 0.9999f);
  auto* box = course.finish->GetComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_GE(box->size.x, f.width);
  EXPECT_GE(box->size.y, 3.0f);
  EXPECT_NE(course.finish->FindChild("FinishGate"), nullptr);
  // Road goes on past the finish.
  const RoadFrame after = course.FrameAt(course.length + file.runOut - 5);
  RaycastHit hit;
  EXPECT_TRUE(RoadBelow(after.centre, after.up, &hit));
  EXPECT_NEAR(course.FrameAt(course.length).distance, file.FinishDistance(), 0.01f);
}

TEST_P(CourseTest, StartAndLanesMatchTheFile) {
  Build(GetParam());
  EXPECT_NEAR(course.start.distance, file.start, 1e-3f);
  EXPECT_LT((course.start.centre - course.FrameAt(file.start).centre).Length(), 1e-3f);
  const std::vector<Vec3> left = course.LanePath(-kLaneOffset);
  const std::vector<Vec3> right = course.LanePath(kLaneOffset);
  ASSERT_EQ(left.size(), course.centreLine.size());
  ASSERT_EQ(right.size(), course.centreLine.size());
  for (size_t i = 0; i < left.size(); i += 5) {
    const Vec3 c = course.centreLine[i];
    EXPECT_NEAR((left[i] - c).Length(), kLaneOffset, 0.01f);
    EXPECT_NEAR((right[i] - left[i]).Length(), 2 * kLaneOffset, 0.02f);
    const float d = course.endDistance * static_cast<float>(i) / (left.size() - 1);
    EXPECT_GT((right[i] - c).Dot(course.FrameAt(d).right), 0) << "right lane on the right";
  }
}

// Pieces that do not loop back over each other: points far apart along the course are far
// apart on the ground too (or one passes well above the other).
TEST_P(CourseTest, CourseNeverRunsIntoItself) {
  Build(GetParam());
  const auto& c = course.centreLine;
  const float clearance = file.roadWidth + 4;
  for (size_t i = 0; i < c.size(); i += 2)
    for (size_t j = i + 40; j < c.size(); j += 2) {
      const float flat = std::hypot(c[i].x - c[j].x, c[i].z - c[j].z);
      if (flat < clearance) {
        ASSERT_GT(std::fabs(c[i].y - c[j].y), 8) << i << " and " << j;
      }
    }
}

// A camera that sees a corner of the level (the map's) draws only the scenery near it.
TEST_P(CourseTest, SceneryComesInSquaresOfGround) {
  Build(GetParam());
  GameObject* scenery = nullptr;
  for (GameObject* c : levelObject->Children())
    if (c->Name() == "Scenery") scenery = c;
  ASSERT_NE(scenery, nullptr);
  struct Extent {
    float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
    void Add(Vec3 p) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), z0 = std::min(z0, p.z),
      z1 = std::max(z1, p.z);
    }
  };
  Extent all;
  std::vector<Extent> tiles;
  for (GameObject* t : scenery->Children()) {
    auto* r = t->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_FALSE(r->mesh->vertices.empty());
    EXPECT_FALSE(r->castShadows);
    Extent e;
    for (const Vertex& v : r->mesh->vertices) e.Add(v.position), all.Add(v.position);
    tiles.push_back(e);
  }
  ASSERT_GE(tiles.size(), 4u);
  for (const Extent& e : tiles) {
    EXPECT_LT(e.x1 - e.x0, (all.x1 - all.x0) * 0.6f);
    EXPECT_LT(e.z1 - e.z0, (all.z1 - all.z0) * 0.6f);
  }
}

// The edges read as a drop: red and white kerbs and posts along both sides the whole way, in
// squares of ground, drawn only, so a vehicle crossing them still goes over.
TEST_P(CourseTest, EdgesAreMarkedOnBothSidesButHoldNothingBack) {
  Build(GetParam());
  GameObject* edges = levelObject->FindChild("RoadEdges");
  ASSERT_NE(edges, nullptr);
  std::vector<Vec3> points;
  bool red = false, white = false;
  for (GameObject* t : edges->Children()) {
    auto* r = t->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->castShadows);
    EXPECT_TRUE(t->GetComponents<Collider>().empty());
    for (const Vertex& v : r->mesh->vertices) {
      points.push_back(levelObject->transform().TransformPoint(v.position));
      red = red || (v.color.r > 0.8f && v.color.g < 0.2f);
      white = white || (v.color.r > 0.9f && v.color.g > 0.9f);
    }
  }
  EXPECT_TRUE(red && white);
  EXPECT_GT(edges->Children().size(), 2u);
  for (float d = 5; d < course.endDistance - 5; d += 20) {
    const RoadFrame f = course.FrameAt(d);
    for (float side : {-1.0f, 1.0f}) {
      const Vec3 edge = f.Lane(side * f.width / 2);
      const bool marked = std::any_of(points.begin(), points.end(),
                                      [&](Vec3 p) { return (p - edge).Length() < kKerbReach; });
      EXPECT_TRUE(marked) << d << " m, side " << side;
      // Nothing stands across the way from the lane over the edge at a vehicle's height.
      const Vec3 from = f.Lane(side * kLaneOffset) + f.up * 0.5f;
      RaycastHit hit;
      EXPECT_FALSE(Physics::Raycast(e, from, f.right * side, f.width, &hit)) << d;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, CourseTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(CourseShapeTest, BankedBendsLeanIntoTheTurnAndNarrowSectionsNarrow) {
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  LevelFile lf;
  std::string error;
  ASSERT_TRUE(ParseLevelFile(R"({"level": 5, "name": "Test", "aiSpeed": 30, "theme": "city",
      "timeToReach": 100, "levelReward": 10, "pieces": [
        {"type": "straight", "length": 30},
        {"type": "bankedBend", "direction": "right", "radius": 60, "angle": 90, "bankAngle": 12},
        {"type": "bankedBend", "direction": "left", "radius": 60, "angle": 90, "bankAngle": 12},
        {"type": "narrow", "length": 60, "width": 9},
        {"type": "ramp", "direction": "up", "length": 60, "rise": 6},
        {"type": "drop", "length": 30, "depth": 10}]})",
                             "levels/level05.json", lf, &error))
      << error;
  GameObject& level = e.CreateObject("Level5");
  BuiltCourse c = BuildCourse(e, level, lf, ThemeOf(lf));
  const float bend = 60 * 90 * kDegToRad;
  const float sinBank = std::sin(12 * kDegToRad);
  // Level on the straight, fully banked in the middle of each bend, level again between them.
  EXPECT_NEAR(c.FrameAt(15).right.y, 0, 1e-4f);
  const RoadFrame rightTurn = c.FrameAt(30 + bend / 2);
  EXPECT_NEAR(rightTurn.right.y, -sinBank, 0.01f);  // the inside (right) edge is lower
  EXPECT_NEAR(c.FrameAt(30 + bend).right.y, 0, 1e-3f);
  const RoadFrame leftTurn = c.FrameAt(30 + bend * 1.5f);
  EXPECT_NEAR(leftTurn.right.y, sinBank, 0.01f);  // the inside (left) edge is lower
  // The heading turned right, then back.
  EXPECT_NEAR(c.FrameAt(30 + bend).forward.x, 1, 1e-3f);
  EXPECT_NEAR(c.FrameAt(30 + 2 * bend).forward.z, 1, 1e-3f);
  // Narrow in the middle, full width at both ends.
  const float narrowStart = 30 + 2 * bend;
  EXPECT_NEAR(c.FrameAt(narrowStart + 30).width, 9, 1e-3f);
  EXPECT_NEAR(c.FrameAt(narrowStart).width, 12, 1e-3f);
  EXPECT_NEAR(c.FrameAt(narrowStart + 60).width, 12, 1e-3f);
  // The ramp climbs 6 m, the drop loses 10 m, both level at their ends.
  const float rampStart = narrowStart + 60;
  const float y0 = c.FrameAt(rampStart).centre.y;
  const float rampEnd = rampStart + lf.pieces[4].PathLength();
  EXPECT_NEAR(c.FrameAt(rampEnd).centre.y - y0, 6, 0.01f);
  EXPECT_NEAR(c.FrameAt(rampEnd).forward.y, 0, 0.01f);
  EXPECT_GT(c.FrameAt((rampStart + rampEnd) / 2).forward.y, 0.1f);
  const float dropEnd = rampEnd + lf.pieces[5].PathLength();
  EXPECT_NEAR(c.FrameAt(dropEnd).centre.y - y0, -4, 0.01f);
  EXPECT_LT(c.FrameAt((rampEnd + dropEnd) / 2).forward.y, -0.4f);
  EXPECT_NEAR(c.length, lf.CourseLength(), 0.01f);
}

// A course that climbs over its own start: the upper road's pillars stop short of the road
// below instead of piercing it.
TEST(CourseShapeTest, NoPillarStandsOnTheRoadBelowABridge) {
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  LevelFile lf;
  std::string error;
  ASSERT_TRUE(ParseLevelFile(R"({"level": 6, "name": "Test", "aiSpeed": 30, "theme": "city",
      "timeToReach": 100, "levelReward": 10, "pillarSpacing": 10, "pieces": [
        {"type": "straight", "length": 50},
        {"type": "bend", "direction": "right", "radius": 30, "angle": 180},
        {"type": "ramp", "direction": "up", "length": 60, "rise": 10},
        {"type": "bend", "direction": "right", "radius": 30, "angle": 180},
        {"type": "straight", "length": 60}]})",
                             "levels/level06.json", lf, &error))
      << error;
  GameObject& level = e.CreateObject("Level6");
  BuiltCourse c = BuildCourse(e, level, lf, ThemeOf(lf));
  GameObject* pillars = level.FindChild("Pillars");
  ASSERT_NE(pillars, nullptr);
  const auto& mesh = *pillars->GetComponent<MeshRenderer>()->mesh;
  int under = 0, over = 0;
  for (const Vertex& v : mesh.vertices) {
    // The first straight runs along x = 0 from z = 0 to 50, its surface 12 m up.
    if (std::fabs(v.position.x) > lf.roadWidth / 2 + 1 || v.position.z < 0 || v.position.z > 50)
      continue;
    if (v.position.y < 12)
      ++under;
    else
      ++over;
  }
  EXPECT_GT(under, 0);  // the lower road keeps its own pillars
  EXPECT_EQ(over, 0);
  // The upper road does pass over the lower one.
  EXPECT_GT(c.FrameAt(c.length - 30).centre.y, 21.9f);
  EXPECT_NEAR(c.FrameAt(c.length - 30).centre.x, 0, 0.1f);
}

TEST(CourseShapeTest, AGivenFinishComesBeforeTheEndAndTheRoadGoesOn) {
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  LevelFile lf;
  std::string error;
  ASSERT_TRUE(ParseLevelFile(R"({"level": 4, "name": "Test", "aiSpeed": 30, "theme": "sunny",
      "timeToReach": 60, "levelReward": 10, "finish": 150, "runOut": 30, "start": 5,
      "pieces": [{"type": "straight", "length": 200}]})",
                             "levels/level04.json", lf, &error))
      << error;
  GameObject& level = e.CreateObject("Level4");
  level.transform().SetPosition({100, 0, -50});  // a level object away from the origin
  BuiltCourse c = BuildCourse(e, level, lf, ThemeOf(lf));
  EXPECT_FLOAT_EQ(c.length, 150);
  EXPECT_NEAR(c.endDistance, 230, 0.01f);
  EXPECT_NEAR(c.finish->transform().Position().z, -50 + 150, 0.01f);
  EXPECT_NEAR(c.start.centre.x, 100, 1e-3f);
  EXPECT_NEAR(c.start.centre.z, -45, 1e-3f);
  EXPECT_NEAR(c.start.centre.y, 12, 1e-3f);
}

// A vehicle that sees the ground or the finish.
class Watcher : public Component {
 public:
  bool touchedGround = false;
  void OnCollisionEnter(const Collision& c) override {
    if (c.gameObject && c.gameObject->Tag() == "Ground") touchedGround = true;
  }
  bool WantsUpdate() const override { return false; }
};

class FinishProbe : public Component {
 public:
  double reachedAt = -1;
  void OnTriggerEnter(Collider& other) override {
    if (reachedAt < 0 && other.gameObject().Tag() == "Player") reachedAt = engine().time().time;
  }
  bool WantsUpdate() const override { return false; }
};

struct DriveCase {
  int level;
  float speedKmh;
};

class CourseDriveTest : public ::testing::TestWithParam<DriveCase> {};

// The player's lane from the start at the computer driver's speed: through the finish trigger
// within the level's time, never touching the ground, on fixed 60 Hz frames.
TEST_P(CourseDriveTest, ALaneDriveReachesTheFinishWithoutTouchingTheGround) {
  const DriveCase& dc = GetParam();
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  LevelFile lf;
  std::string error;
  ASSERT_TRUE(LoadLevelFile(e, dc.level, lf, &error)) << error;
  GameObject& level = e.CreateObject("Level");
  BuiltCourse c = BuildCourse(e, level, lf, ThemeOf(lf));
  auto& probe = c.finish->AddComponent<FinishProbe>();

  const VehicleDesign design = VehicleDesign::Default();
  const float ride = -design.wheelHeight + design.wheelRadius + 0.05f;
  GameObject& car = e.CreateObject("Player");
  car.SetTag("Player");
  car.SetLayer(kVehicleLayer);
  car.transform().SetPosition(c.start.Lane(-kLaneOffset) + c.start.up * ride);
  car.transform().SetRotation(c.start.Rotation());
  SetupVehicleBody(car, design);
  auto& watcher = car.AddComponent<Watcher>();
  auto& ai = car.AddComponent<AIDriver>();
  ai.maxSpeed = dc.speedKmh;
  ai.SetPath(c.LanePath(-kLaneOffset));

  const double limit = lf.timeToReach;
  float worstOffset = 0;
  while (probe.reachedAt < 0 && e.time().time < limit && !watcher.touchedGround) {
    e.Step();
    if (e.time().frameCount % 30 == 0)
      worstOffset = std::max(worstOffset, std::fabs(ai.DistanceFromPath()));
  }
  EXPECT_FALSE(watcher.touchedGround)
      << "fell at " << car.transform().Position().x << ", " << car.transform().Position().y << ", "
      << car.transform().Position().z;
  ASSERT_GE(probe.reachedAt, 0) << "did not reach the finish within " << limit << " s";
  // It drove at about the speed asked, not faster: the time limit is meant for that speed.
  const double atSpeed = (c.length - lf.start) / (dc.speedKmh / 3.6);
  EXPECT_GT(probe.reachedAt, atSpeed);
  EXPECT_LT(probe.reachedAt, atSpeed * 1.2);
  EXPECT_LT(worstOffset, 1.0f) << "strayed from the lane";
}

// Two vehicles side by side in their lanes, chained as in the level, at the level's speed: the
// bends, banks, ramps and drops of the course never yank the chain apart.
TEST_P(CourseDriveTest, AChainedPairInBothLanesKeepsItsChainToTheFinish) {
  const DriveCase& dc = GetParam();
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  testscene::SetupLayers(e);
  Physics::SetSolverIterations(e, 50);
  LevelFile lf;
  std::string error;
  ASSERT_TRUE(LoadLevelFile(e, dc.level, lf, &error)) << error;
  GameObject& level = e.CreateObject("Level");
  BuiltCourse c = BuildCourse(e, level, lf, ThemeOf(lf));
  auto& probe = c.finish->AddComponent<FinishProbe>();
  const VehicleDesign design = VehicleDesign::Default();
  VehicleController* cars[2] = {};
  Watcher* watchers[2] = {};
  for (int i = 0; i < 2; ++i) {
    const float lane = i == 0 ? -kLaneOffset : kLaneOffset;
    GameObject& car = e.CreateObject(i == 0 ? "Player" : "Computer");
    car.SetTag(i == 0 ? "Player" : "Untagged");
    car.SetLayer(testscene::kVehicleLayer);
    car.transform().SetPosition(c.start.Lane(lane) + c.start.up * testscene::RideHeight(design));
    car.transform().SetRotation(c.start.Rotation());
    cars[i] = &SetupVehicleBody(car, design);
    watchers[i] = &car.AddComponent<Watcher>();
    auto& ai = car.AddComponent<AIDriver>();
    ai.maxSpeed = dc.speedKmh;
    ai.SetPath(c.LanePath(lane));
  }
  const Transform& left = cars[0]->transform();
  const Transform& right = cars[1]->transform();
  testscene::Chain chain =
      testscene::BuildChain(e, *cars[0]->gameObject().GetComponent<Rigidbody>(),
                            left.TransformPoint({design.size.x / 2, 0, 0}),
                            *cars[1]->gameObject().GetComponent<Rigidbody>(),
                            right.TransformPoint({-design.size.x / 2, 0, 0}));
  const int links = static_cast<int>(chain.links.size());
  while (probe.reachedAt < 0 && e.time().time < lf.timeToReach) e.Step();
  EXPECT_GE(probe.reachedAt, 0) << "did not reach the finish within " << lf.timeToReach << " s";
  EXPECT_EQ(testscene::LinksHolding(chain), links);
  EXPECT_EQ(Physics::BrokenJointCount(e), 0);
  EXPECT_FALSE(watchers[0]->touchedGround);
  EXPECT_FALSE(watchers[1]->touchedGround);
}

// Continuing puts the vehicle's body at the save point, still, for 0.2 s, then lets it fall: it
// lands on its wheels in the player's lane facing along the course, from a small car to one on
// monster wheels.
TEST_P(CourseDriveTest, AVehiclePutAtASavePointLandsInItsLaneFacingForward) {
  const DriveCase& dc = GetParam();
  for (float wheelRadius : {0.36f, 0.9f}) {
    RuntimeEngine e;
    e.Get<Log>().SetEcho(false);
    LevelFile lf;
    std::string error;
    ASSERT_TRUE(LoadLevelFile(e, dc.level, lf, &error)) << error;
    GameObject& level = e.CreateObject("Level");
    BuiltCourse c = BuildCourse(e, level, lf, ThemeOf(lf));
    for (size_t i = 0; i < c.savePoints.size(); ++i) {
      const Transform& sp = c.savePoints[i]->transform();
      VehicleDesign design = VehicleDesign::Default();
      design.wheelRadius = wheelRadius;
      GameObject& car = e.CreateObject("Player" + std::to_string(i));
      car.SetTag("Player");
      car.SetLayer(kVehicleLayer);
      car.transform().SetPosition(sp.Position());
      car.transform().SetRotation(sp.Rotation());
      VehicleController& vc = SetupVehicleBody(car, design);
      auto& watcher = car.AddComponent<Watcher>();
      auto* body = car.GetComponent<Rigidbody>();
      body->SetUseGravity(false);
      body->SetKinematic(true);
      e.RunFor(0.2);
      body->SetUseGravity(true);
      body->SetKinematic(false);
      e.RunFor(3);
      const RoadFrame f = c.FrameAt(lf.savePoints[i]);
      const Vec3 at = car.transform().Position() - f.centre;
      EXPECT_NEAR(at.Dot(f.right), -kLaneOffset, 0.2f) << "save point " << i;
      EXPECT_NEAR(at.Dot(f.forward), 0, 0.3f) << "save point " << i;
      EXPECT_GT(car.transform().Forward().Dot(f.forward), 0.995f);
      EXPECT_LT(std::fabs(vc.CurrentSpeedKmh()), 0.5f);
      for (int w = 0; w < vc.WheelCount(); ++w) EXPECT_TRUE(vc.WheelGrounded(w)) << w;
      EXPECT_FALSE(watcher.touchedGround);
      car.SetActive(false);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, CourseDriveTest,
                         ::testing::Values(DriveCase{1, 25}, DriveCase{2, 30}, DriveCase{3, 30}),
                         [](const ::testing::TestParamInfo<DriveCase>& info) {
                           return "Level" + std::to_string(info.param.level);
                         });

}  // namespace
}  // namespace tethered::scenes
