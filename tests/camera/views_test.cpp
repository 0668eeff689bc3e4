// The camera-view button and the slow-motion trigger.
#include <gtest/gtest.h>

#include "camera/brix_camera_view.h"
#include "camera/slow_motion_cam_trigger.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

// Runs a real engine through the camera-view button and the slow-motion trigger, and reads back
// positions, the time scale and which camera object is active. Each fixture builds a small scene
// in code and takes one step before the test acts; the engine holds the objects and the fixture
// keeps plain pointers to them. Tests mostly call the component or its trigger handler directly,
// then run time forward to check part-way and after the end. The last test reaches the handler
// through physics instead.
void ExpectNear(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

class ViewTest : public ::testing::Test {
 protected:
  ViewTest() {
    e.Get<Log>().SetEcho(false);
    GameObject& rig = e.CreateObject("CameraRig");
    GameObject& marker = e.CreateObject("LongView", &rig);
    marker.transform().SetLocalPosition({0, 12, -25});
    marker.transform().SetLocalEulerAngles({20, 0, 0});
    GameObject& cam = e.CreateObject("Main Camera", &rig);
    // The camera stays inactive until its placement and longViewPos are set, so the component does
    // not start up without its marker.
    cam.SetActive(false);
    cam.transform().SetLocalPosition({0, 4, -9});
    cam.transform().SetLocalEulerAngles({10, 0, 0});
    view = &cam.AddComponent<BrixCameraView>();
    view->longViewPos = marker.ref();
    cam.SetActive(true);
    e.Step();  // Start captures the default placement
  }
  Vec3 Pos() const { return view->transform().LocalPosition(); }

  RuntimeEngine e;
  BrixCameraView* view = nullptr;
};

TEST_F(ViewTest, ButtonAlternatesLongAndDefaultViews) {
  const Vec3 home{0, 4, -9}, longView{0, 12, -25};
  view->CameraChange();
  EXPECT_EQ(view->camIndex, 1);
  // Halfway is (0, 8, -17). Here z covers 16 units in half a second, so the 0.1 tolerance allows
  // about 3 ms of timing drift.
  e.RunFor(0.25);
  ExpectNear(Pos(), Vec3::Lerp(home, longView, 0.5f), 0.1f);  // linear, half a second
  e.RunFor(0.3);
  ExpectNear(Pos(), longView);
  EXPECT_NEAR(view->transform().LocalEulerAngles().x, 20, 1e-2f);

  view->CameraChange();
  EXPECT_EQ(view->camIndex, 2);
  e.RunFor(0.5);
  ExpectNear(Pos(), Vec3::Lerp(longView, home, 0.5f), 0.1f);  // one second back
  e.RunFor(0.55);
  ExpectNear(Pos(), home);
  EXPECT_NEAR(view->transform().LocalEulerAngles().x, 10, 1e-2f);

  view->CameraChange();
  EXPECT_EQ(view->camIndex, 1);
  e.RunFor(0.55);
  ExpectNear(Pos(), longView);
}

TEST_F(ViewTest, DefaultCameraBeforeAnyChangeStaysAndKeepsTheCount) {
  view->DefaultCamera();
  e.RunFor(1.1);
  ExpectNear(Pos(), {0, 4, -9});
  // With the count still 0, the next CameraChange goes to the long view, just as a first press
  // does.
  EXPECT_EQ(view->camIndex, 0);
  view->CameraChange();
  e.RunFor(0.55);
  ExpectNear(Pos(), {0, 12, -25});
}

class SlowMotionTest : public ::testing::Test {
 protected:
  SlowMotionTest() {
    e.Get<Log>().SetEcho(false);
    GameObject& main = e.CreateObject("Main Camera");
    main.SetTag("MainCamera");
    mainCam = &main.AddComponent<Camera>();
    effect = &e.CreateObject("EffectCam");
    effect->AddComponent<Camera>();
    effect->SetActive(false);
    GameObject& volume = e.CreateObject("SlowMotion");
    auto& box = volume.AddComponent<BoxCollider>();
    box.isTrigger = true;
    trigger = &volume.AddComponent<SlowMotionCamTrigger>();
    trigger->effectCam = effect->ref();
    player = &e.CreateObject("PlayerBody");
    player->SetTag("Player");
    playerCollider = &player->AddComponent<BoxCollider>();
    e.Step();
  }
  // Skips physics, so the test sets the exact moment of entry.
  void Enter(Collider& c) { trigger->OnTriggerEnter(c); }

  RuntimeEngine e;
  Camera* mainCam = nullptr;
  GameObject* effect = nullptr;
  SlowMotionCamTrigger* trigger = nullptr;
  GameObject* player = nullptr;
  Collider* playerCollider = nullptr;
};

TEST_F(SlowMotionTest, SlowsToAThirdForOneScaledSecondThenRestores) {
  Enter(*playerCollider);
  EXPECT_DOUBLE_EQ(e.time().timeScale, 0.3);
  EXPECT_FALSE(mainCam->gameObject().ActiveSelf());
  EXPECT_TRUE(effect->ActiveSelf());
  e.RunFor(3.2);  // 0.96 scaled seconds
  EXPECT_DOUBLE_EQ(e.time().timeScale, 0.3);
  // 3.4 real seconds at 0.3 make 1.02 scaled seconds, just past the one-second limit.
  e.RunFor(0.2);
  EXPECT_DOUBLE_EQ(e.time().timeScale, 1);
  EXPECT_TRUE(mainCam->gameObject().ActiveSelf());
  EXPECT_FALSE(effect->ActiveSelf());
}

TEST_F(SlowMotionTest, PauseInBetweenHoldsTheRestore) {
  Enter(*playerCollider);
  e.RunFor(5.0 / 3);  // half a scaled second
  e.SetTimeScale(0);  // the pause page
  // At scale 0 these 20 seconds add nothing to the 0.5 scaled seconds already counted. After
  // resuming, 1.6 s brings the count to 0.98 and another 0.1 s to 1.01, past the limit.
  e.RunFor(20);
  EXPECT_DOUBLE_EQ(e.time().timeScale, 0);
  EXPECT_TRUE(effect->ActiveSelf());
  e.SetTimeScale(0.3);  // resumed into the slow motion
  e.RunFor(1.6);
  EXPECT_DOUBLE_EQ(e.time().timeScale, 0.3);
  e.RunFor(0.1);
  EXPECT_DOUBLE_EQ(e.time().timeScale, 1);
  EXPECT_TRUE(mainCam->gameObject().ActiveSelf());
}

TEST_F(SlowMotionTest, OtherTagsPassThrough) {
  player->SetTag("Link");
  Enter(*playerCollider);
  EXPECT_DOUBLE_EQ(e.time().timeScale, 1);
  EXPECT_TRUE(mainCam->gameObject().ActiveSelf());
  EXPECT_FALSE(effect->ActiveSelf());
}

TEST_F(SlowMotionTest, PlayerBodyFallingThroughTheVolumeSetsItOff) {
  // Leaves the falling car as the one active object tagged Player.
  player->SetActive(false);
  GameObject& car = e.CreateObject("Car");
  car.SetTag("Player");
  car.transform().SetPosition({0, 3, 0});
  car.AddComponent<BoxCollider>();
  car.AddComponent<Rigidbody>();
  // Even with entry at the very start, 1.5 s at 0.3 is 0.45 scaled seconds, so the slow motion
  // cannot have ended yet.
  e.RunFor(1.5);
  EXPECT_DOUBLE_EQ(e.time().timeScale, 0.3);
  EXPECT_TRUE(effect->ActiveSelf());
}

}  // namespace
}  // namespace tethered
