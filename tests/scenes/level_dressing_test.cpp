// The level scene's cameras, map, control sounds, lights and fail view, in the real scene.
#include <gtest/gtest.h>

#include "audio/controlls_sound.h"
#include "camera/brix_camera_view.h"
#include "camera/camera_touch_movement_control.h"
#include "camera/map_camera.h"
#include "camera/mini_map_controller.h"
#include "props/decor.h"
#include "props/hazards.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

// Plays levels through LevelRun and checks what surrounds the driving: map icons, the long camera
// view, pedal sounds, the emergency light bar and the orbit on the fail page. Each test enters a
// level, lets the game run for a while, then looks up scene objects by name and compares their
// state. The helper here searches MiniMapController's shared list by owner, so the map test sees
// what the running level has put there.
bool Marked(const GameObject* o) {
  for (const MapObject& m : MiniMapController::mapObjects)
    if (m.owner() == o) return true;
  return false;
}

TEST(LevelDressing, MapMarksTheComputerVehicleSavePointsAndFinishAndFollowsTheBody) {
  LevelRun run;
  run.EnterTestMode(2);
  run.game.Run(1);
  GameObject* ai = run.gm().aiVehicle.get();
  ASSERT_NE(ai, nullptr);
  EXPECT_TRUE(Marked(ai));
  int saves = 0;
  // The walk stops at the first number with no object, so save points must be numbered from 1
  // without gaps to be counted.
  for (int i = 1; GameObject* sp = run.game.FindAny("SavePoint" + std::to_string(i)); ++i) {
    EXPECT_TRUE(Marked(sp)) << sp->Name();
    ++saves;
  }
  EXPECT_GT(saves, 0);
  EXPECT_TRUE(Marked(run.game.FindAny("Finish")));
  // Only the vehicles in play carry icons: the other computer vehicles are hidden.
  size_t others = 0;  // the level's own props (trains) mark themselves too
  for (const MapObject& m : MiniMapController::mapObjects)
    others += m.owner() && m.owner()->GetComponent<MoveTrain>() != nullptr;
  // The 2 stands for the computer vehicle and the finish: with three save points, five icons must
  // remain once the trains are taken off.
  EXPECT_EQ(MiniMapController::mapObjects.size() - others, static_cast<size_t>(saves + 2));
  GameObject* mapCam = run.game.Find("MapCamera");
  ASSERT_NE(mapCam, nullptr);
  Vec3 body = run.body().transform().Position();
  Vec3 cam = mapCam->transform().Position();
  EXPECT_NEAR(cam.x, body.x, 0.5f);
  EXPECT_NEAR(cam.z, body.z, 0.5f);
  EXPECT_GT(cam.y, body.y + 50);
  // The computer vehicle's icon lies inside the panel.
  Rect panel = run.game.engine().Get<UISystem>().ScreenRect(*run.game.Find("MapPanel"));
  for (const MapObject& m : MiniMapController::mapObjects) {
    Rect r = run.game.engine().Get<UISystem>().ScreenRect(m.icon()->gameObject());
    // Only the centre of each icon is tested, so an icon may overlap the panel's edge and still
    // pass.
    Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
    EXPECT_TRUE(panel.Contains(c)) << m.owner()->Name();
  }
}

TEST(LevelDressing, ViewButtonPullsTheCameraOutAndBack) {
  LevelRun run;
  run.EnterTestMode(1);
  run.game.Run(0.5);
  GameObject* cam = run.game.Find("Main Camera");
  GameObject* marker = run.game.Find("LongViewPos");
  ASSERT_TRUE(cam && marker);
  // Local positions are compared throughout, so movement of a parent object does not enter into
  // the result.
  Vec3 home = cam->transform().LocalPosition();
  ASSERT_TRUE(run.game.Press("CameraChange"));
  // The camera must have arrived by the end of this wait; a move still under way would miss the
  // 0.001 tolerance.
  run.game.Run(0.6);
  Vec3 p = cam->transform().LocalPosition();
  Vec3 want = marker->transform().LocalPosition();
  EXPECT_NEAR((p - want).Length(), 0, 1e-3f);
  ASSERT_TRUE(run.game.Press("CameraChange"));
  run.game.Run(1.1);
  EXPECT_NEAR((cam->transform().LocalPosition() - home).Length(), 0, 1e-3f);
}

TEST(LevelDressing, PedalsSoundThroughTheirOwnSourcesGuardedByTheGasPedal) {
  LevelRun run;
  run.EnterTestMode(1);
  run.game.Frames(2);
  for (const char* name : {"GasPedal", "BrakePedal"}) {
    GameObject* pedal = run.game.FindAny(name);
    ASSERT_NE(pedal, nullptr) << name;
    auto* sound = pedal->GetComponent<ControllsSound>();
    ASSERT_NE(sound, nullptr) << name;
    EXPECT_EQ(sound->reverseGuard, "GasPedal");
    ASSERT_TRUE(sound->mySound);
    // Comparing addresses proves that the source sits on this very pedal and not on a shared
    // object.
    EXPECT_EQ(&sound->mySound->gameObject(), pedal);
    EXPECT_TRUE(sound->myClip);
  }
}

TEST(LevelDressing, EmergencyVehiclesCarryACyclingLightBar) {
  // Find a garage vehicle whose record has emergency lights.
  LevelRun probe;
  probe.EnterTestMode(1);
  int withLights = 0;
  for (size_t i = 0; i < probe.gm().player_Vehicle.size(); ++i) {
    GameObject* body = probe.gm().player_Vehicle[i]->Child(0);
    if (body && body->FindChild("EmergencyLights")) {
      // Kept one above the index, leaving 0 to mean that none was found: index 4 becomes 5.
      withLights = static_cast<int>(i) + 1;
      break;
    }
  }
  ASSERT_GT(withLights, 0) << "no garage vehicle has emergency lights";
  LevelRun run;
  run.EnterTestMode(1, withLights);
  run.game.Frames(2);
  GameObject* bar = run.body().FindChild("EmergencyLights");
  ASSERT_NE(bar, nullptr);
  auto* cycle = bar->GetComponent<AmbulanceLight>();
  ASSERT_NE(cycle, nullptr);
  ASSERT_EQ(cycle->lights.size(), 3u);
  // Here -1 means that no lamp was lit. If several were lit, the loops would keep the highest
  // index.
  int first = -1, later = -1;
  for (int i = 0; i < 3; ++i)
    if (cycle->lights[i]->intensity > 0) first = i;
  run.game.Run(0.2);
  for (int i = 0; i < 3; ++i)
    if (cycle->lights[i]->intensity > 0) later = i;
  EXPECT_NE(first, -1);
  // The light must have moved on by one place: lamp 0 gives 1, and lamp 2 wraps round to 0.
  EXPECT_EQ(later, (first + 1) % 3);
}

TEST(LevelDressing, FailPageShowsASlowOrbitAroundTheVehicle) {
  LevelRun run;
  GameManager::isRetryClick = true;
  run.EnterFromMenu(1);
  run.game.Frames(2);
  GameObject* anchor = run.game.FindAny("FailOrbitAnchor");
  ASSERT_NE(anchor, nullptr);
  // The anchor is in the scene from the start but must stay inactive until the fail page is up.
  EXPECT_FALSE(anchor->ActiveSelf());
  run.TearChain();
  ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().levelFailPage); }, 4));
  run.game.Frames(1);
  EXPECT_TRUE(anchor->ActiveInHierarchy());
  EXPECT_NEAR((anchor->transform().Position() - run.body().transform().Position()).Length(), 0,
              2.0f);
  GameObject* rig = anchor->FindChild("FailOrbit");
  ASSERT_NE(rig, nullptr);
  float yaw = rig->transform().EulerAngles().y;
  run.game.Frames(10);
  // Adding 360 before the remainder keeps the turn positive when the angle wraps: from 358 to
  // 3.5575 gives -354.4425, then 5.5575, which is ten frames at 0.55575 degrees.
  float turned = std::fmod(rig->transform().EulerAngles().y - yaw + 360, 360.0f);
  EXPECT_NEAR(turned, 10 * 0.55575f, 0.05f);
}

}  // namespace
}  // namespace tethered
