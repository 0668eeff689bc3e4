// The orbit rig turned by a finger that went down on the touch region.
#include <gtest/gtest.h>

#include "camera/camera_touch_movement_control.h"
#include "camera/touch_region.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

class OrbitTest : public ::testing::Test {
 protected:
  OrbitTest() {
    e.Get<Log>().SetEcho(false);
    e.Get<UISystem>().SetScreenSize({1920, 1080});
    GameObject& canvas = e.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    // The region covers the left half of the screen.
    GameObject& area = e.CreateObject("CameraArea", &canvas);
    auto& rect = area.AddComponent<UIRect>();
    rect.size = {960, 1080};
    rect.anchor = {0.25f, 0.5f};
    area.AddComponent<Image>();
    region = &area.AddComponent<TouchRegion>();
    GameObject& r = e.CreateObject("Rig");
    r.SetActive(false);
    rig = &r.AddComponent<CameraTouchMovementControl>();
    GameObject& cam = e.CreateObject("Camera", &r);
    cam.SetTag("MainCamera");
    camera = &cam.AddComponent<Camera>();
  }
  void Show(Vec3 euler = {30, 0, 0}) {
    rig->transform().SetEulerAngles(euler);
    rig->gameObject().SetActive(true);
  }
  void Frame() { e.Step(1.0 / 60); }
  Vec3 Angles() const { return rig->transform().EulerAngles(); }

  RuntimeEngine e;
  TouchRegion* region = nullptr;
  CameraTouchMovementControl* rig = nullptr;
  Camera* camera = nullptr;
};

TEST_F(OrbitTest, MainCameraStopsDrawingTheNearLayersBeyondFiftyUnits) {
  Show();
  for (int layer = 0; layer < 32; ++layer) {
    bool near = layer == 13 || layer == 19 || layer == 28;
    EXPECT_FLOAT_EQ(camera->layerCullDistances[layer], near ? 50.0f : 0.0f) << layer;
  }
}

struct PitchCase {
  const char* name;
  float startPitch;
  float dragY;  // pixels, one move
  float wantPitch;
};

class OrbitPitch : public OrbitTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(OrbitPitch, PitchIsHeldBetweenItsLimits) {
  const PitchCase& c = GetParam();
  Show({c.startPitch, 0, 0});
  if (c.dragY != 0) {
    e.Get<UISystem>().InjectTouch(0, {400, 500}, TouchPhase::Began);
    Frame();
    e.Get<UISystem>().InjectTouch(0, {400, 500 + c.dragY}, TouchPhase::Moved);
  }
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_NEAR(Angles().x, c.wantPitch, 1e-3f);
  EXPECT_NEAR(Angles().z, 0, 1e-3f);  // the roll stays 0
}

INSTANTIATE_TEST_SUITE_P(
    Limits, OrbitPitch,
    ::testing::Values(PitchCase{"LevelSnapsUpToTheLowerLimit", 0, 0, 10},
                      PitchCase{"TiltedUpReadsAs350AndSnapsToTheUpperLimit", 350, 0, 80},
                      PitchCase{"DraggingDownFarStopsAtTheUpperLimit", 45, -4000, 80},
                      PitchCase{"DraggingUpFarStopsAtTheLowerLimit", 45, 4000, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrbitTest, DragTurnsTwiceInItsFrameThenCoastsWithPerFrameDecay) {
  Show({30, 0, 0});
  e.Get<UISystem>().InjectTouch(0, {400, 500}, TouchPhase::Began);
  Frame();
  ASSERT_EQ(rig->rotationFingerId, 0);
  e.Get<UISystem>().InjectTouch(0, {500, 500}, TouchPhase::Moved);  // 100 px right
  Frame();
  // 100 px x 0.1 = 10 degrees a step: x0.95 in the touch scan, then x0.95 again in the frame.
  float firstFrame = 10 * 0.95f + 10 * 0.95f * 0.95f;
  EXPECT_NEAR(Angles().y, firstFrame, 1e-3f);
  EXPECT_NEAR(Angles().x, 30, 1e-3f);  // no vertical movement, no pitch change
  // A finger held still leaves the rate alone: it still decays in both steps of the frame.
  float before = Angles().y;
  Frame();
  float r = 10 * 0.95f * 0.95f;
  EXPECT_NEAR(Angles().y - before, r * 0.95f + r * 0.95f * 0.95f, 1e-3f);
  e.Get<UISystem>().InjectTouch(0, {500, 500}, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(rig->rotationFingerId, -1);
  EXPECT_TRUE(rig->StoreFingerID);
  for (int i = 0; i < 300; ++i) Frame();
  before = Angles().y;
  Frame();
  EXPECT_LT(Angles().y - before, 1e-4f);  // the rate has died away
}

TEST_F(OrbitTest, OnlyTheCapturedFingerTurnsTheRig) {
  Show({30, 0, 0});
  e.Get<UISystem>().InjectTouch(0, {400, 500}, TouchPhase::Began);
  Frame();
  // A second finger lands on the region too, and moves far; the first stays still.
  e.Get<UISystem>().InjectTouch(1, {300, 300}, TouchPhase::Began);
  Frame();
  EXPECT_EQ(rig->rotationFingerId, 0);
  e.Get<UISystem>().InjectTouch(1, {900, 900}, TouchPhase::Moved);
  Frame();
  EXPECT_NEAR(Angles().y, 0, 1e-3f);
  EXPECT_NEAR(Angles().x, 30, 1e-3f);
}

TEST_F(OrbitTest, FingerThatMissedTheRegionIsNotCaptured) {
  Show({30, 0, 0});
  e.Get<UISystem>().InjectTouch(0, {1500, 500}, TouchPhase::Began);  // right half: no region there
  Frame();
  e.Get<UISystem>().InjectTouch(0, {1700, 500}, TouchPhase::Moved);
  Frame();
  EXPECT_EQ(rig->rotationFingerId, -1);
  EXPECT_NEAR(Angles().y, 0, 1e-3f);
}

TEST_F(OrbitTest, ReleaseFromTheRegionWithTwoFingersDownFreesTheRotationFinger) {
  Show({30, 0, 0});
  e.Get<UISystem>().InjectTouch(0, {400, 500}, TouchPhase::Began);
  e.Get<UISystem>().InjectTouch(1, {1500, 500}, TouchPhase::Began);
  e.Get<UISystem>().InjectTouch(2, {300, 300}, TouchPhase::Began);
  Frame();
  ASSERT_EQ(rig->rotationFingerId, 0);
  e.Get<UISystem>().InjectTouch(2, {300, 300}, TouchPhase::Ended);  // lifts from the region
  Frame();
  EXPECT_EQ(rig->rotationFingerId, -1);
  EXPECT_TRUE(region->ControlsReleased);  // two touches stay down
  e.Get<UISystem>().InjectTouch(0, {700, 500}, TouchPhase::Moved);
  Frame();
  Frame();
  EXPECT_NEAR(Angles().y, 0, 1e-3f);  // the freed finger no longer turns it
}

TEST_F(OrbitTest, LevelFailSpinTurnsAtItsFixedRateUntilThePitchRestsLow) {
  rig->LevelFailRoateCam = true;
  Show({60, 0, 0});
  Frame();
  EXPECT_NEAR(Angles().y, 0.55575f, 1e-4f);
  EXPECT_NEAR(Angles().x, 60 - 0.513f, 1e-4f);
  for (int i = 0; i < 200; ++i) Frame();
  EXPECT_NEAR(Angles().x, 10, 1e-3f);
  float before = Angles().y;
  Frame();
  EXPECT_NEAR(Angles().y - before, 0.55575f, 1e-3f);
}

TEST_F(OrbitTest, RigGlidesToItsParentsOriginAtTwicePerSecondOfTheRest) {
  Show();
  rig->transform().SetLocalPosition({10, 0, 0});
  Frame();
  EXPECT_NEAR(rig->transform().LocalPosition().x, 10 - 10 * (2.0f / 60), 1e-3f);
  for (int i = 0; i < 600; ++i) Frame();
  EXPECT_NEAR(rig->transform().LocalPosition().x, 0, 1e-3f);
}

}  // namespace
}  // namespace tethered
