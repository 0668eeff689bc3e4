// The map camera over the vehicle and the icons over the map panel.
#include <gtest/gtest.h>

#include "camera/map_camera.h"
#include "camera/mini_map_controller.h"
#include "level/game_manager.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

// Builds a small world by hand: a vehicle turned 30 degrees, a camera that follows it from above,
// and a panel in the corner of the screen on which marked objects show as icons. Each
// `MakeMapObject` adds a record to the static `mapObjects` list, and the controller places that
// record's icon by where the map camera sees its owner. The camera starts away from the vehicle
// and joins it after half a second of game time, so placement tests run 0.6 s before reading any
// icon.
class MapTest : public ::testing::Test {
 protected:
  MapTest() {
    e.Get<Log>().SetEcho(false);
    e.Get<UISystem>().SetScreenSize({1920, 1080});
    vehicle = &e.CreateObject("Vehicle");
    vehicle->transform().SetPosition({100, 5, 40});
    vehicle->transform().SetEulerAngles({0, 30, 0});
    // The game manager stands hidden so its level set-up does not run; the map reads its
    // vehicle through the class-wide instance.
    GameObject& gmObject = e.CreateObject("GameManager");
    gmObject.SetActive(false);
    auto& gm = gmObject.AddComponent<GameManager>();
    gm.myVehicle = vehicle->ref();
    gm.engine().Provide(gm.refAs<GameManager>());

    GameObject& camObject = e.CreateObject("MapCamera");
    camObject.transform().SetPosition({0, 60, 0});
    mapCam = &camObject.AddComponent<Camera>();
    mapCam->orthographic = true;
    // Half the height of the view: the map shows 80 units from top to bottom, and as many across
    // because the texture is square.
    mapCam->orthographicSize = 40;
    mapCam->targetTexture = {"minimap", 256, 256};
    follow = &camObject.AddComponent<FollowPlayerCam>();

    GameObject& canvas = e.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    panel = &e.CreateObject("MapPanel", &canvas);
    auto& rect = panel->AddComponent<UIRect>();
    rect.size = {300, 300};
    // Anchor and pivot both name the bottom right corner, so the offset of -20, 20 moves the panel
    // inwards and up.
    rect.anchor = {1, 0};
    rect.pivot = {1, 0};
    panel->transform().SetLocalPosition({-20, 20, 0});
    panel->AddComponent<Image>().picture = "minimap";
    map = &panel->AddComponent<MiniMapController>();
    map->mapCamera = mapCam->refAs<Camera>();
    GameObject& templ = e.CreateObject("AiIcon", panel);
    templ.AddComponent<UIRect>().size = {24, 24};
    iconTemplate = &templ.AddComponent<Image>();
    templ.SetActive(false);
  }
  // The instance is class-wide and would outlast this test's engine, so it is cleared before the
  // next test builds its own manager.
  ~MapTest() override { GameManager::_instance.reset(); }

  // The image is set after the component is added, so the tests step the engine before they look
  // for the record.
  GameObject& Marked(const char* name, Vec3 at) {
    GameObject& o = e.CreateObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<MakeMapObject>().image = iconTemplate->refAs<Image>();
    return o;
  }
  static Vec2 Centre(Rect r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
  // Records stand in the order the objects were marked, so the first `Marked` call is index 0.
  // `at` throws if the record is absent.
  Rect IconRect(size_t i) {
    return e.Get<UISystem>().ScreenRect(MiniMapController::mapObjects.at(i).icon()->gameObject());
  }

  RuntimeEngine e;
  GameObject* vehicle = nullptr;
  Camera* mapCam = nullptr;
  FollowPlayerCam* follow = nullptr;
  GameObject* panel = nullptr;
  MiniMapController* map = nullptr;
  Image* iconTemplate = nullptr;
};

TEST_F(MapTest, CameraWaitsHalfAGameSecondThenHangsOverTheVehicleHeadingUp) {
  e.RunFor(0.4);
  EXPECT_FALSE(follow->followPlayer);
  EXPECT_NEAR(mapCam->transform().Position().x, 0, 1e-4f);
  // 0.4 s and 0.2 s together pass the half second, so the camera has moved by now.
  e.RunFor(0.2);
  ASSERT_TRUE(follow->followPlayer);
  Vec3 p = mapCam->transform().Position();
  EXPECT_NEAR(p.x, 100, 1e-3f);
  EXPECT_NEAR(p.y, 60, 1e-3f);  // keeps its own height
  EXPECT_NEAR(p.z, 40, 1e-3f);
  Vec3 down = mapCam->transform().Forward();
  EXPECT_NEAR(down.y, -1, 1e-4f);
  // The top of the picture is the vehicle's heading.
  Vec3 up = mapCam->transform().Up();
  Vec3 ahead = vehicle->transform().Forward();
  EXPECT_NEAR(up.Dot(ahead), 1, 1e-4f);
}

// Five seconds at scale 0 add nothing to the wait; it takes the 0.55 s of running time to pass the
// half second.
TEST_F(MapTest, CameraHoldsStillWhileTimeStandsFromTheStart) {
  e.SetTimeScale(0);
  e.RunFor(5);
  EXPECT_FALSE(follow->followPlayer);
  e.SetTimeScale(1);
  e.RunFor(0.55);
  EXPECT_TRUE(follow->followPlayer);
}

TEST_F(MapTest, IconAtTheViewCentreIsAtThePanelCentreAndOneFarBehindOnTheBottomEdge) {
  Marked("Beside", vehicle->transform().Position());
  // The view reaches 40 units from its centre, so 1000 units behind is far outside and the icon is
  // held at the edge. Its x stays central because the picture turns with the vehicle's heading.
  Vec3 behind = vehicle->transform().Position() - vehicle->transform().Forward() * 1000;
  Marked("FarBehind", behind);
  Vec3 ahead = vehicle->transform().Position() + vehicle->transform().Forward() * 20;
  Marked("Ahead", ahead);
  e.RunFor(0.6);
  ASSERT_EQ(MiniMapController::mapObjects.size(), 3u);
  Rect panelRect = e.Get<UISystem>().ScreenRect(*panel);
  Vec2 centre = Centre(panelRect);
  Vec2 beside = Centre(IconRect(0));
  EXPECT_NEAR(beside.x, centre.x, 0.5f);
  EXPECT_NEAR(beside.y, centre.y, 0.5f);
  Vec2 far = Centre(IconRect(1));
  EXPECT_NEAR(far.x, centre.x, 0.5f);
  EXPECT_NEAR(far.y, panelRect.y, 0.5f);  // pinned to the bottom edge
  // 20 units ahead on a map 80 units tall is a quarter of the panel above its centre.
  Vec2 a = Centre(IconRect(2));
  EXPECT_NEAR(a.x, centre.x, 0.5f);
  EXPECT_NEAR(a.y, centre.y + panelRect.h / 4, 0.5f);
  EXPECT_EQ(MiniMapController::mapObjects[0].icon()->gameObject().Parent(), panel);
}

// The expected place comes from the panel's rectangle as drawn on this smaller screen, not from
// its nominal 300 units. At 500 units to the side the icon is held at the right edge, halfway up.
TEST_F(MapTest, IconsFitThePanelAtEveryInterfaceScale) {
  e.Get<UISystem>().SetScreenSize({1280, 720});
  Vec3 offSide = vehicle->transform().Position() + vehicle->transform().Right() * 500;
  Marked("FarRight", offSide);
  e.RunFor(0.6);
  Rect panelRect = e.Get<UISystem>().ScreenRect(*panel);
  Vec2 icon = Centre(IconRect(0));
  EXPECT_NEAR(icon.x, panelRect.x + panelRect.w, 0.5f);
  EXPECT_NEAR(icon.y, panelRect.y + panelRect.h / 2, 0.5f);
}

// Two components on one object make two records with the same owner, so removal has to go on past
// the first match.
TEST_F(MapTest, OwnerWithTwoIconsDropsBothWhenRemoved) {
  GameObject& twice = Marked("Twice", {0, 0, 0});
  twice.AddComponent<MakeMapObject>().image = iconTemplate->refAs<Image>();
  GameObject& other = Marked("Other", {5, 0, 5});
  e.Step();
  ASSERT_EQ(MiniMapController::mapObjects.size(), 3u);
  // Taken before the owner goes: these references turn false once the images are destroyed, which
  // shows that the icons went along with the records.
  Ref<Image> first = MiniMapController::mapObjects[0].icon()->refAs<Image>();
  Ref<Image> second = MiniMapController::mapObjects[1].icon()->refAs<Image>();
  e.Destroy(twice);
  e.Step();
  ASSERT_EQ(MiniMapController::mapObjects.size(), 1u);
  EXPECT_EQ(MiniMapController::mapObjects[0].owner(), &other);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  // Hidden and shown again, an object stays unmarked.
  other.SetActive(false);
  other.SetActive(true);
  // Gives a new record the chance to appear before the list is checked for being empty.
  e.Step();
  EXPECT_TRUE(MiniMapController::mapObjects.empty());
  MiniMapController::RemoveMapObject(other);  // no record: nothing changes
  EXPECT_TRUE(MiniMapController::mapObjects.empty());
}

TEST_F(MapTest, LookAtRidesTwoUnitsAboveTheVehicleFacingItsTarget) {
  GameObject& target = e.CreateObject("Target");
  target.transform().SetPosition({100, 7, 80});
  GameObject& pointer = e.CreateObject("Pointer");
  // Already two units above the vehicle's height of 5, so the move leaves it in place and the turn
  // can be checked by itself.
  pointer.transform().SetPosition({100, 7, 40});
  pointer.AddComponent<LookAt>().target = target.ref();
  e.Step();
  Vec3 p = pointer.transform().Position();
  EXPECT_NEAR(p.y, 7, 1e-3f);
  EXPECT_NEAR(p.z, 40, 1e-3f);
  // The turn came first, from where it stood: straight ahead along +z.
  EXPECT_NEAR(pointer.transform().Forward().z, 1, 1e-4f);
  // Now 100 units along +x at the pointer's own height, so the expected direction is level.
  target.transform().SetPosition({200, 7, 40});
  e.Step();
  EXPECT_NEAR(pointer.transform().Forward().x, 1, 1e-4f);
}

}  // namespace
}  // namespace tethered
