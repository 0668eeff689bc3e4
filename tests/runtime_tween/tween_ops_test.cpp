// What each operation leaves behind, and what it leaves alone.
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

#include "platform/render.h"
#include "tests/runtime_tween/tween_test_util.h"

namespace tethered::testing {
namespace {

using tween::Args;

// Runs move, scale, rotate and fade tweens on a real engine and checks the values they leave on
// the object. The table of OpCase entries drives one shared test that sets a start value, calls
// the operation and looks at the end value once the tween is gone. The other tests follow the same
// path by hand: make an object, start a tween, step whole frames, then read the transform, the
// colour or the log. Several change the object in mid-run to show that a tween writes just the
// axes it was given.
struct OpCase {
  const char* name;
  void (*op)(GameObject&, const Args&);
  Args args;
  bool scale;  // checks the local scale, else the local position
  Vec3 start;
  Vec3 end;
};

// The parameter comes in through WithParamInterface because TweenTest already derives from
// ::testing::Test. TestWithParam would bring in a second copy of that base.
class OpEndTest : public TweenTest, public ::testing::WithParamInterface<OpCase> {};

TEST_P(OpEndTest, LandsOnTargetAndKeepsUnnamedAxes) {
  const OpCase& c = GetParam();
  GameObject& o = Make("o");
  if (c.scale)
    o.transform().SetLocalScale(c.start);
  else
    o.transform().SetLocalPosition(c.start);
  c.op(o, c.args);
  // Longer than the longest time in the table, 1 s, so each case has finished and its tween must
  // be gone from the count below.
  Seconds(1.5);
  ExpectVec(c.scale ? o.transform().LocalScale() : o.transform().LocalPosition(), c.end);
  EXPECT_EQ(tween::Count(o), 0);
}

// Three rules show in the end values. A single axis wins over a whole vector even when it is named
// first, so x = 9 with position {4, 5, 6} ends at {9, 5, 6}. The From cases end where the object
// stood before the call. ScaleBy multiplies, so a y of 2 scaled by 2 ends at 4. The name becomes
// part of the test's name and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Ops, OpEndTest,
    ::testing::Values(
        OpCase{"MoveToX", tween::MoveTo, {{"x", 10}, {"time", 1}}, false, {1, 2, 3}, {10, 2, 3}},
        OpCase{"MoveToYZ",
               tween::MoveTo,
               {{"y", -5.0}, {"z", 7.5f}, {"time", 0.5}},
               false,
               {1, 2, 3},
               {1, -5, 7.5f}},
        OpCase{"MoveToPositionThenX",
               tween::MoveTo,
               {{"x", 9}, {"position", Vec3{4, 5, 6}}, {"time", 1}},
               false,
               {1, 2, 3},
               {9, 5, 6}},
        OpCase{"MoveFromX",
               tween::MoveFrom,
               {{"x", -40}, {"time", 1}, {"islocal", true}},
               false,
               {1, 2, 3},
               {1, 2, 3}},
        OpCase{"ScaleToXY",
               tween::ScaleTo,
               {{"x", 0.8}, {"y", 0.8}, {"time", 0.1}},
               true,
               {1, 2, 3},
               {0.8f, 0.8f, 3}},
        OpCase{"ScaleFromXY",
               tween::ScaleFrom,
               {{"x", 0}, {"y", 0}, {"time", 0.5}, {"easetype", "easeOutBack"}},
               true,
               {1, 2, 3},
               {1, 2, 3}},
        OpCase{"ScaleByXY",
               tween::ScaleBy,
               {{"x", 1.3}, {"y", 2}, {"time", 0.3}},
               true,
               {1, 2, 3},
               {1.3f, 4, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, NumbersOfEveryKindAreTheSame) {
  GameObject& a = Make("a");
  GameObject& b = Make("b");
  GameObject& c = Make("c");
  // An int, a float and a double must give the same run, so a whole number can be written without
  // a decimal point.
  tween::MoveTo(a, {{"x", 3}, {"time", 1}, {"easetype", "linear"}});
  tween::MoveTo(b, {{"x", 3.0f}, {"time", 1.0f}, {"easetype", "linear"}});
  tween::MoveTo(c, {{"x", 3.0}, {"time", 1.0}, {"easetype", "linear"}});
  Seconds(0.5);
  EXPECT_FLOAT_EQ(a.transform().LocalPosition().x, 1.5f);
  EXPECT_FLOAT_EQ(b.transform().LocalPosition().x, a.transform().LocalPosition().x);
  EXPECT_FLOAT_EQ(c.transform().LocalPosition().x, a.transform().LocalPosition().x);
}

TEST_F(TweenTest, NamesMatchWithoutCase) {
  GameObject& o = Make("o");
  tween::ScaleTo(o, {{"X", 2},
                     {"TIME", 0.5},
                     {"EaseType", "LINEAR"},
                     {"IgnoreTimeScale", true},
                     {"loopType", "none"}});
  // With the game's clock stopped, the tween moves only if "IgnoreTimeScale" was matched despite
  // its capitals. Halfway from 1 to 2 on a linear ease is 1.5; the default ease would be almost at
  // 2.
  e.SetTimeScale(0);
  Seconds(0.25);
  EXPECT_NEAR(o.transform().LocalScale().x, 1.5f, 1e-4f);
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Warning), 0);
}

TEST_F(TweenTest, UnknownParameterWarnsAndTheRestStillRuns) {
  GameObject& o = Make("o");
  tween::MoveTo(o, {{"x", 4}, {"speed", 3}, {"time", 1}});
  EXPECT_TRUE(e.Get<Log>().Contains("unknown parameter \"speed\""));
  // One bad name must not cost the whole tween: x and time still count.
  Seconds(1);
  EXPECT_FLOAT_EQ(o.transform().LocalPosition().x, 4);
}

TEST_F(TweenTest, UnnamedAxisFollowsWhateverElseSetsIt) {
  GameObject& o = Make("o");
  tween::MoveTo(o, {{"x", 10}, {"time", 1}, {"easetype", "linear"}, {"islocal", true}});
  Seconds(0.5);
  // Changes y and z while the tween drives x. If the tween wrote back a whole position remembered
  // from its start, both would return to 0 on the next frame.
  o.transform().SetLocalPosition({o.transform().LocalPosition().x, 7, -2});
  Seconds(0.25);
  ExpectVec(o.transform().LocalPosition(), {7.5f, 7, -2});
}

TEST_F(TweenTest, MoveFromPlacesAtOnceEvenBeforeItsDelay) {
  GameObject& o = Make("o", {0, 3, 0});
  tween::MoveFrom(
      o,
      {{"x", -500}, {"time", 0.5}, {"delay", 0.4}, {"islocal", true}, {"easetype", "easeInQuad"}});
  // The starting place is set inside the call. Otherwise the object would show at its resting
  // place until the delay ran out, and then jump.
  ExpectVec(o.transform().LocalPosition(), {-500, 3, 0});  // before any frame
  Seconds(0.4);
  ExpectVec(o.transform().LocalPosition(), {-500, 3, 0});
  Seconds(0.25);  // half of the slide on easeInQuad: a quarter of the way
  // A quarter of the way from -500 to 0 is -375.
  EXPECT_NEAR(o.transform().LocalPosition().x, -375, 0.5f);
  Seconds(0.25);
  ExpectVec(o.transform().LocalPosition(), {0, 3, 0});
}

TEST_F(TweenTest, WorldMoveOfAChildIgnoresItsParent) {
  GameObject& parent = Make("parent", {100, 0, 0});
  GameObject& child = e.CreateObject("child", &parent);
  child.transform().SetLocalPosition({1, 1, 1});
  tween::MoveTo(child, {{"x", -5}, {"y", 16}, {"z", 29}, {"time", 0.8}});
  Seconds(0.8);
  ExpectVec(child.transform().Position(), {-5, 16, 29});
  // Without "islocal" the target is in world coordinates. The parent stands at x = 100, so a world
  // x of -5 is a local x of -105.
  ExpectVec(child.transform().LocalPosition(), {-105, 16, 29});
}

TEST_F(TweenTest, RotateToTakesTheShortWayRound) {
  GameObject& o = Make("o");
  o.transform().SetLocalEulerAngles({0, 350, 0});
  // From 350 to 10 is a turn of +20 degrees, not -340, so halfway is 360, which is the same as 0.
  tween::RotateTo(o, {{"y", 10}, {"time", 1}, {"easetype", "linear"}, {"islocal", true}});
  Seconds(0.5);
  ExpectAngle(o.transform().LocalEulerAngles().y, 0);  // through 360, not through 180
  Seconds(0.5);
  ExpectAngle(o.transform().LocalEulerAngles().y, 10);
}

TEST_F(TweenTest, RotateToInWorldCoordinates) {
  GameObject& rig = Make("rig");
  rig.transform().SetLocalEulerAngles({0, 90, 0});
  GameObject& cam = e.CreateObject("cam", &rig);
  // The rig is already turned by 90 degrees, so a target taken as local would end at another world
  // yaw.
  tween::RotateTo(cam, {{"x", 10}, {"y", -180}, {"z", 0}, {"time", 0.8}});
  Seconds(0.8);
  Vec3 world = cam.transform().EulerAngles();
  ExpectAngle(world.x, 10);
  // -180 and 180 are the same heading, and ExpectAngle compares modulo a full turn.
  ExpectAngle(world.y, 180);
  ExpectAngle(world.z, 0);
}

TEST_F(TweenTest, PitchPastNinetyOnASingleAxis) {
  GameObject& o = Make("o");
  tween::RotateTo(o, {{"x", 120}, {"time", 1}, {"easetype", "linear"}, {"islocal", true}});
  // Past 90 a pitch reads back as less with yaw and roll of 180; every frame must still turn on.
  for (int f = 1; f <= 60; ++f) {
    Frames(1);
    // Frame f should stand at 2 * f degrees. The directions are compared instead of the angles,
    // since a pitch of 120 can read back as 60 with yaw and roll of 180.
    Quat want = Quat::Euler({120.0f * f / 60, 0, 0});
    ExpectVec(o.transform().Forward(), want.Rotate({0, 0, 1}));
    ExpectVec(o.transform().Up(), want.Rotate({0, 1, 0}));
  }
}

TEST_F(TweenTest, RotateToLeavesUnnamedAxes) {
  GameObject& o = Make("o");
  o.transform().SetLocalEulerAngles({0, 45, 0});
  tween::RotateTo(o, {{"z", 30}, {"time", 0.5}, {"islocal", true}});
  Seconds(0.5);
  Vec3 a = o.transform().LocalEulerAngles();
  // Yaw was set before the tween and z is the one axis named, so 45 must survive the turn.
  ExpectAngle(a.y, 45);
  ExpectAngle(a.z, 30);
  ExpectAngle(a.x, 0);
}

TEST_F(TweenTest, TurnKeepsAnUnnamedAxisSomeoneElseChanges) {
  GameObject& o = Make("o");
  tween::RotateTo(o, {{"y", 90}, {"time", 1}, {"easetype", "linear"}, {"islocal", true}});
  Seconds(0.5);
  // Another behaviour pitches the object mid-turn; the turn goes on from there and keeps it.
  Vec3 now = o.transform().LocalEulerAngles();
  // Puts back the current yaw of about 45, so the pitch is the one thing that changes from
  // outside.
  o.transform().SetLocalEulerAngles({30, now.y, 0});
  Seconds(0.25);
  Vec3 a = o.transform().LocalEulerAngles();
  ExpectAngle(a.x, 30);
  // Three quarters of the way to 90: the change of pitch neither restarts the turn nor shifts its
  // end.
  ExpectAngle(a.y, 67.5f);
  ExpectAngle(a.z, 0);
  Seconds(0.25);
  a = o.transform().LocalEulerAngles();
  ExpectAngle(a.x, 30);
  ExpectAngle(a.y, 90);
  // What a turn writes is a unit rotation, as if it had been set from the angles.
  Quat q = o.transform().LocalRotation();
  EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1, 1e-6f);
  Quat want = Quat::Euler({30, 90, 0});
  ExpectVec(o.transform().Forward(), want.Rotate({0, 0, 1}));
}

// Turns of one axis and of all three, looping for many periods: every frame's rotation is of unit
// length and is the one the angles give, with nothing gathered from frame to frame.
TEST_F(TweenTest, LongTurnsStayUnitAndOnTheirAngles) {
  struct Case {
    const char* name;
    Vec3 start;
    tween::Args args;
    // A plain function pointer, so the lambdas below can capture nothing and get the start angles
    // as an argument.
    Vec3 (*angles)(Vec3 start, double u);  // where the turn is at a fraction u of its period
  };
  const Case cases[] = {
      {"yaw",
       {20, 0, 10},
       {{"y", 170}, {"time", 0.7}, {"looptype", "loop"}, {"easetype", "linear"}},
       [](Vec3 s, double u) {
         return Vec3{s.x, float(170 * u), s.z};
       }},
      {"pitch",
       {0, 30, 0},
       {{"x", -80}, {"time", 0.9}, {"looptype", "loop"}, {"easetype", "linear"}},
       [](Vec3 s, double u) {
         return Vec3{float(-80 * u), s.y, s.z};
       }},
      {"all",
       {0, 0, 0},
       {{"rotation", Vec3{100, -150, 45}},
        {"time", 0.8},
        {"looptype", "loop"},
        {"easetype", "linear"}},
       [](Vec3, double u) {
         return Vec3{float(100 * u), float(-150 * u), float(45 * u)};
       }},
  };
  for (const Case& c : cases) {
    GameObject& o = Make(c.name);
    o.transform().SetLocalEulerAngles(c.start);
    // Read back from the transform, so that the expected angles begin from the values the engine
    // reports.
    const Vec3 start = o.transform().LocalEulerAngles();
    tween::RotateTo(o, c.args);
    // Needs "time" to stay the second argument of each case and to be written as a double, as
    // std::get throws for another type.
    const double period = std::get<double>(c.args[1].value);
    double worstLength = 0, worstOff = 0;
    for (int f = 1; f <= 3000; ++f) {  // 50 s
      Frames(1);
      const Quat q = o.transform().LocalRotation();
      worstLength =
          std::max(worstLength, std::fabs(std::sqrt(double(q.w) * q.w + double(q.x) * q.x +
                                                    double(q.y) * q.y + double(q.z) * q.z) -
                                          1));
      const double runs = f / 60.0 / period;
      // Each period is a whole number of frames, such as 42 for 0.7 s, so the quotient may come
      // out a hair below a whole number. Without the 1e-9 the floor would then give the end of the
      // old period where the tween has begun a new one.
      const double u = runs - std::floor(runs + 1e-9);  // a whole period starts the next
      const Quat want = Quat::Euler(c.angles(start, u));
      // Compared part by part, so the sign counts as well: q and -q are the same rotation but
      // would fail here.
      for (float d : {q.w - want.w, q.x - want.x, q.y - want.y, q.z - want.z})
        worstOff = std::max(worstOff, double(std::fabs(d)));
    }
    EXPECT_LE(worstLength, 1e-6) << c.name;
    EXPECT_LE(worstOff, 1e-6) << c.name;  // a few ten-thousandths of a degree
  }
}

TEST_F(TweenTest, FadeToPrefersTheTextOverTheImage) {
  GameObject& both = Make("both");
  auto& img = both.AddComponent<Image>();
  auto& txt = both.AddComponent<Text>();
  GameObject& only = Make("only");
  auto& img2 = only.AddComponent<Image>();
  // "islocal" means nothing for a colour, yet it must be accepted without a warning, as the count
  // at the end shows. "a" and "alpha" name the same value.
  tween::FadeTo(both, {{"a", 0}, {"time", 0.5}, {"islocal", true}, {"easetype", "linear"}});
  tween::FadeTo(only, {{"alpha", 0.25}, {"time", 0.5}, {"easetype", "linear"}});
  Seconds(0.25);
  EXPECT_NEAR(txt.color.a, 0.5f, 1e-4f);
  // Halfway from 1 to 0.25 is 0.625.
  EXPECT_NEAR(img2.color.a, 0.625f, 1e-4f);
  Seconds(0.25);
  EXPECT_FLOAT_EQ(txt.color.a, 0);
  // Only one graphic of an object is faded, so the image beside the text keeps its alpha.
  EXPECT_FLOAT_EQ(img.color.a, 1);
  EXPECT_FLOAT_EQ(img2.color.a, 0.25f);
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Warning), 0);
}

TEST_F(TweenTest, FadeWithoutAGraphicWarnsAndDoesNothing) {
  GameObject& o = Make("o");
  tween::FadeTo(o, {{"a", 0}, {"time", 0.5}});
  // Refused inside the call, so nothing is left waiting that could find a graphic later.
  EXPECT_EQ(tween::Count(o), 0);
  EXPECT_TRUE(e.Get<Log>().Contains("nothing to fade"));
}

TEST_F(TweenTest, FadeOfAMeshFadesItsMaterial) {
  GameObject& o = Make("marker");
  auto& r = o.AddComponent<MeshRenderer>(Mesh::Box({1, 1, 1}), Material{});
  tween::FadeTo(o, {{"a", 0}, {"time", 0.5}, {"easetype", "linear"}});
  Seconds(0.25);
  EXPECT_NEAR(r.material.color.a, 0.5f, 0.05f);
  Seconds(0.3);
  // The fade ended 0.05 s earlier, so alpha must be exactly 0 and not merely small.
  EXPECT_EQ(r.material.color.a, 0);
}

TEST_F(TweenTest, WrongKindOfValueWarns) {
  GameObject& o = Make("o");
  tween::MoveTo(o, {{"x", "far"}, {"rotation", Vec3{1, 2, 3}}, {"time", 0.1}});
  // One warning for text given as x, one for a rotation given to a move. Neither value is used, so
  // the object stays where it is.
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Warning), 2);
  Seconds(0.2);
  ExpectVec(o.transform().LocalPosition(), {0, 0, 0});
}

}  // namespace
}  // namespace tethered::testing
