// Emergency lights, doors, scrolling textures and self-removing effects.
#include <gtest/gtest.h>

#include "audio/audio_clip_manager.h"
#include "platform/render.h"
#include "props/decor.h"
#include "runtime/audio/null_device.h"
#include "runtime/root/runtime_engine.h"
#include "tests/fixture/test_clips.h"

namespace tethered {
namespace {

// The base for every fixture here. GoogleTest builds a new fixture object for each test, so each
// test gets its own engine with its clock at the start. The engine is a base-class member, so it
// already exists when the derived constructors create objects in it and still exists while their
// destructors run.
class DecorTest : public ::testing::Test {
 protected:
  DecorTest() { e.Get<Log>().SetEcho(false); }
  RuntimeEngine e;
};

class LightCycle : public DecorTest {
 protected:
  LightCycle() {
    GameObject& bar = e.CreateObject("LightBar");
    // Kept inactive until a test switches it on, so the delay, the intensity or the list of lights
    // can be changed before the cycle begins.
    bar.SetActive(false);
    cycle = &bar.AddComponent<AmbulanceLight>();
    for (const char* name : {"Red", "White", "Blue"}) {
      GameObject& l = e.CreateObject(name, &bar);
      lights.push_back(&l.AddComponent<Light>());
      lights.back()->type = LightType::Point;
      // A value the cycle is never set to here (the tests see 2 by default, or set 3) and not 0,
      // so an untouched light can be told from a lit or a dark one.
      lights.back()->intensity = 7;
      cycle->lights.push_back(lights.back()->refAs<Light>());
    }
  }
  // Which light is on: 0 red, 1 white, 2 blue; -1 when not exactly one is.
  int On() const {
    // Comparison is exact: a light at neither the cycle's intensity nor 0 gives -1 at once, and so
    // do two lit lights or none through the count.
    int on = -1, count = 0;
    for (int i = 0; i < 3; ++i)
      if (lights[i]->intensity == cycle->intensityOfLights)
        on = i, ++count;
      else if (lights[i]->intensity != 0)
        return -1;
    return count == 1 ? on : -1;
  }
  AmbulanceLight* cycle = nullptr;
  std::vector<Light*> lights;
};

TEST_F(LightCycle, EachColourHoldsForTheDelayInTurn) {
  cycle->lightDelay = 0.5f;
  cycle->intensityOfLights = 3;
  cycle->gameObject().SetActive(true);
  e.Step();
  std::vector<int> seen;
  for (int frame = 0; frame < 60 * 3; ++frame) {
    // Sampling mid-quarter keeps clear of the switches. A 0.5 s delay is 30 frames: frames 7 and
    // 22 fall in red, 37 and 52 in white, and 180 frames give the 12 samples wanted.
    if (frame % 15 == 7) seen.push_back(On());  // a sample in each quarter second
    e.Step();
  }
  // Two samples per colour: red, white, blue, red, white, blue.
  std::vector<int> want = {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2};
  EXPECT_EQ(seen, want);
}

TEST_F(LightCycle, DefaultCycleTakesSixTenthsOfASecondAndHoldsWhileTimeStands) {
  cycle->gameObject().SetActive(true);
  e.Step();
  EXPECT_EQ(On(), 0);
  EXPECT_FLOAT_EQ(lights[0]->intensity, 2);
  // With 0.2 s a colour, 0.3 s lands in white's 0.2 to 0.4.
  e.RunFor(0.3);
  EXPECT_EQ(On(), 1);
  e.SetTimeScale(0);
  // Two seconds are three whole cycles plus 0.2 s, so a cycle that ignored the time scale would
  // show blue here, not white by chance.
  e.RunFor(2);
  EXPECT_EQ(On(), 1);
  e.SetTimeScale(1);
  e.RunFor(0.2);
  EXPECT_EQ(On(), 2);
  e.RunFor(0.2);
  EXPECT_EQ(On(), 0);
}

TEST_F(LightCycle, FewerThanThreeLightsLeavesThemAlone) {
  // Only the cycle's list loses the blue light; the fixture's own list keeps it, so all three are
  // checked below.
  cycle->lights.pop_back();
  cycle->gameObject().SetActive(true);
  e.RunFor(1);
  for (Light* l : lights) EXPECT_FLOAT_EQ(l->intensity, 7);
}

class DoorTest : public DecorTest {
 protected:
  DoorTest() {
    GameObject& m = e.CreateObject("Sounds");
    auto& slots = m.AddComponent<AudioClipManager>();
    // Ten slots reach past indices 7 and 8, which the door plays; each clip's name carries its
    // index.
    for (int i = 0; i < 10; ++i)
      slots.Sounds.push_back(testing::SilentClip("slot" + std::to_string(i), 2));
    slots.engine().Provide(slots.refAs<AudioClipManager>());
    door = &e.CreateObject("Door").AddComponent<CarDoor>();
  }
  // The instance is static and would outlast this test, so it is cleared while the engine still
  // exists.
  ~DoorTest() override { AudioClipManager::_instance.reset(); }
  Vec3 Angles() const { return door->transform().LocalEulerAngles(); }
  // The cast is unchecked and relies on the engine running with the null device.
  auto& Device() { return static_cast<audio::NullAudioDevice&>(e.Get<AudioSystem>().device()); }
  CarDoor* door = nullptr;
};

TEST_F(DoorTest, OpensSeventyDegreesOverASecondAndSnapsShut) {
  door->rotatetype = RotateType::Y;
  door->transform().SetLocalEulerAngles({5, 0, 15});
  door->DoorOpen();
  e.RunFor(0.5);
  // Angles read back in 0 to 360, so a turn of -35 appears as 325.
  EXPECT_NEAR(Angles().y, 360 - 35, 0.8f);  // linear: half way
  // Runs slightly past the full second: at 70 degrees a second, a door that kept turning would be
  // 3.5 degrees too far.
  e.RunFor(0.55);
  EXPECT_NEAR(Angles().y, 360 - 70, 1e-2f);
  EXPECT_NEAR(Angles().x, 5, 1e-2f);
  EXPECT_NEAR(Angles().z, 15, 1e-2f);
  // No frame runs between this call and the checks, so the door must be shut at once.
  door->DoorClose();
  EXPECT_NEAR(std::fmod(Angles().y + 360, 360.0f), 0, 1e-2f);
  EXPECT_NEAR(Angles().x, 5, 1e-2f);
  EXPECT_NEAR(Angles().z, 15, 1e-2f);
}

struct CloseCase {
  const char* name;
  RotateType type;
  Vec3 start;
  Vec3 want;  // Euler angles in [0, 360)
};

class DoorClose : public DoorTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(DoorClose, SnapsToItsClosedAngles) {
  const CloseCase& c = GetParam();
  door->rotatetype = c.type;
  door->transform().SetLocalEulerAngles(c.start);
  for (int i = 0; i < 2; ++i) {  // closing twice changes nothing more
    door->DoorClose();
    // Compares where a probe vector ends up, because different Euler triples can mean one
    // rotation, such as -90 and 270 about X. The probe lies on no axis, so a wrong turn about X, Y
    // or Z moves it.
    Vec3 q = door->transform().LocalRotation().Rotate({1, 2, 3});
    Vec3 want = Quat::Euler(c.want).Rotate({1, 2, 3});
    EXPECT_NEAR(q.x, want.x, 1e-3f);
    EXPECT_NEAR(q.y, want.y, 1e-3f);
    EXPECT_NEAR(q.z, want.z, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Doors, DoorClose,
    ::testing::Values(CloseCase{"XKeepsYAndZ", RotateType::X, {290, 20, 30}, {0, 20, 30}},
                      CloseCase{"YKeepsXAndZ", RotateType::Y, {10, 290, 30}, {10, 0, 30}},
                      CloseCase{
                          "ZResetsTheWholeRotation", RotateType::Z, {10, 20, 290}, {-90, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorTest, OpenAndCloseSoundTheirSlots) {
  door->DoorOpen();
  door->DoorClose();
  const auto& plays = Device().History();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].clip, "slot7");
  EXPECT_EQ(plays[1].clip, "slot8");
}

TEST_F(DecorTest, ScrollingTextureFollowsGameTimeFromTheStartOfTheGame) {
  e.RunFor(3);  // the game has been running a while
  GameObject& belt = e.CreateObject("Belt");
  auto& r = belt.AddComponent<MeshRenderer>(Mesh::Box({4, 0.2f, 10}), Material{});
  auto& scroll = belt.AddComponent<MaterialOffset>();
  scroll.scrollSpeed = 0.1f;
  e.Step();
  float x = r.material.GetTextureOffset("_MainTex").x;
  // After 3 s at speed 0.1 the offset is about 0.3; counted from the belt's creation it would be
  // near 0.
  EXPECT_NEAR(x, e.time().time * 0.1, 1e-4);
  EXPECT_GT(x, 0.29f);  // not from 0
  EXPECT_FLOAT_EQ(r.material.GetTextureOffset("_MainTex").y, 0);
  e.SetTimeScale(0);
  e.RunFor(1);
  EXPECT_FLOAT_EQ(r.material.GetTextureOffset("_MainTex").x, x);  // stands with the clock
}

TEST_F(DecorTest, EffectRemovesItselfAfterItsSeconds) {
  GameObject& dust = e.CreateObject("Dust");
  dust.AddComponent<DestroyInSec>().sec = 1.5f;
  // The plain reference must not be used once the object is gone; this handle can still be asked,
  // and turns false.
  Ref<GameObject> ref = dust.ref();
  // The checks at 1.4 s and 1.6 s bracket the 1.5 s lifetime.
  e.RunFor(1.4);
  EXPECT_TRUE(ref);
  e.RunFor(0.2);
  EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace tethered
