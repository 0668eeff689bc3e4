#include "scenes/level_dressing.h"

#include "audio/controlls_sound.h"
#include "camera/brix_camera_view.h"
#include "camera/camera_touch_movement_control.h"
#include "camera/level_fail_view.h"
#include "camera/map_camera.h"
#include "camera/mini_map_controller.h"
#include "camera/touch_region.h"
#include "platform/chase_camera.h"
#include "props/decor.h"
#include "scenes/sound_bank.h"
#include "scenes/ui_builder.h"

namespace tethered::scenes {

namespace {

using namespace palette;

// Pulled back and up from the chase position, pitched down so the pair and the road ahead stay
// in the picture.
// Behind and well above the middle of the chained pair, looking down past them at the road ahead:
// high enough that the road's edges and the drop beside them show, and that the pair sits above
// the driving controls in the lower corners.
constexpr float kChaseDistance = 12;
constexpr float kChaseHeight = 6.5f;
constexpr float kChaseLookHeight = 0.5f;
constexpr float kChaseLookAhead = 3;
// Past the middle toward the computer's vehicle: the bigger body of the two keeps off the right
// corner's controls, the player's off the left one's.
constexpr float kChasePartnerShare = 0.58f;
// Across a screen narrower than 16:9 (a tablet) the camera stands farther back, so the pair's
// width still fits beside the controls.
constexpr float kChasePairFill = 0.35f;

constexpr Vec3 kLongViewPosition{0, 5, -9};
constexpr Vec3 kLongViewAngles{14, 0, 0};

constexpr Vec2 kMapSize{280, 280};
constexpr Vec2 kMapCorner{40, -330};  // its top-left corner from the canvas's top-left
constexpr float kMapHeight = 120;     // metres above the vehicle
constexpr float kMapHalfHeight = 70;  // metres of ground from the map's centre to its edge

Image& IconTemplate(Engine& e, GameObject& panel, const char* name, const char* picture,
                    Color color, float size) {
  GameObject& o = Element(e, panel, name, {}, {size, size});
  Image& image = AddImage(o, color, picture);
  image.raycastTarget = false;
  o.SetActive(false);
  return image;
}

void Mark(GameObject& owner, Image* icon) {
  if (icon) owner.AddComponent<MakeMapObject>().image = icon->refAs<Image>();
}

void BuildMap(Engine& e, LevelPages& pages, const DressingInputs& in, MapIcons& icons) {
  GameObject& camObject = e.CreateObject("MapCamera");
  camObject.transform().SetPosition({0, kMapHeight, 0});
  camObject.transform().SetEulerAngles({90, 0, 0});
  auto& cam = camObject.AddComponent<Camera>();
  cam.orthographic = true;
  cam.orthographicSize = kMapHalfHeight;
  cam.nearClipPlane = 1;
  cam.farClipPlane = kMapHeight + 200;
  cam.depth = -10;
  cam.clearFlags = CameraClear::SolidColor;
  cam.backgroundColor = {0.16f, 0.22f, 0.2f, 1};
  cam.targetTexture = {kMapTexture, 256, 256};
  camObject.AddComponent<FollowPlayerCam>();

  // Under the HUD, so the pages still cover it.
  GameObject* hudParent = pages.pauseButton ? pages.pauseButton->Parent() : pages.canvas;
  if (!hudParent) return;
  GameObject& hud = *hudParent;
  GameObject& frame = Element(e, hud, "MapFrame", kMapCorner, kMapSize + Vec2{16, 16}, {0, 1});
  frame.GetComponent<UIRect>()->pivot = {0, 1};
  AddImage(frame, kPanel, {}, 22).raycastTarget = false;
  GameObject& panel = Element(e, frame, "MapPanel", {}, kMapSize);
  AddImage(panel, {1, 1, 1, 1}, kMapTexture, 14).raycastTarget = false;
  auto& map = panel.AddComponent<MiniMapController>();
  map.mapCamera = cam.refAs<Camera>();
  // The player is always in the middle, heading up.
  GameObject& me = Element(e, panel, "PlayerIcon", {}, {34, 34});
  AddImage(me, kWhite, "arrow_up").raycastTarget = false;

  icons.computer = &IconTemplate(e, panel, "AiIcon", "circle", kRed, 26);
  icons.savePoint = &IconTemplate(e, panel, "SavePointIcon", "ring", kGreen, 30);
  icons.finish = &IconTemplate(e, panel, "FinishIcon", "star", kGold, 36);
  icons.train = &IconTemplate(e, panel, "TrainIcon", "circle", kOrange, 24);

  for (GameObject* body : in.computerBodies)
    if (body) Mark(*body, icons.computer);
  if (in.course) {
    for (GameObject* sp : in.course->savePoints) Mark(*sp, icons.savePoint);
    if (in.course->finish) Mark(*in.course->finish, icons.finish);
  }
}

// Each pedal presses with its own click; in reverse a press of either pedal stays quiet unless
// held, then loops (the gas pedal is the guard: it is there whenever the controls are).
void AddPedalSounds(Engine& e, LevelPages& pages) {
  if (!pages.controls) return;
  ClipRef click = LoadSound(e, "click.wav");
  for (const char* name : {"GasPedal", "BrakePedal"}) {
    GameObject* pedal = pages.controls->FindChild(name);
    if (!pedal) continue;
    auto& source = pedal->AddComponent<AudioSource>();
    source.clip = click;
    source.playOnEnable = true;
    source.SetVolume(0.6f);
    source.SetEnabled(false);
    auto& sound = pedal->AddComponent<ControllsSound>();
    sound.mySound = source.refAs<AudioSource>();
    sound.myClip = click;
    sound.reverseGuard = "GasPedal";
  }
}

void AddViewButton(Engine& e, LevelPages& pages, BrixCameraView& view) {
  GameObject* hud = pages.pauseButton ? pages.pauseButton->Parent() : pages.canvas;
  if (!hud) return;
  Ref<BrixCameraView> target = view.refAs<BrixCameraView>();
  GameObject& button = MakeButton(
      e, *hud, "CameraChange", "VIEW", {-110, -220}, {140, 110}, kGrey,
      [target] {
        if (auto* v = target.get()) v->CameraChange();
      },
      {1, 1}, 40);
  (void)button;
}

void BuildFailOrbit(Engine& e, LevelPages& pages) {
  if (!pages.levelFailPage) return;
  GameObject& anchor = e.CreateObject("FailOrbitAnchor");
  GameObject& rig = e.CreateObject("FailOrbit", &anchor);
  rig.transform().SetLocalEulerAngles({35, 0, 0});
  auto& orbit = rig.AddComponent<CameraTouchMovementControl>();
  orbit.LevelFailRoateCam = true;
  GameObject& camObject = e.CreateObject("FailCamera", &rig);
  camObject.transform().SetLocalPosition({0, 0, -16});
  auto& cam = camObject.AddComponent<Camera>();
  cam.depth = 5;  // over the main camera while the page is up
  cam.fieldOfView = 55;
  anchor.SetActive(false);
  // Dragging on the page's dim backdrop turns the rig as well.
  if (GameObject* dim = pages.levelFailPage->FindChild("Dim")) dim->AddComponent<TouchRegion>();
  pages.levelFailPage->AddComponent<LevelFailView>().orbitAnchor = anchor.ref();
}

}  // namespace

LevelCameraRig BuildLevelCamera(Engine& e) {
  LevelCameraRig r;
  r.rig = &e.CreateObject("CameraRig");
  auto& chase = r.rig->AddComponent<ChaseCamera>();
  chase.distance = kChaseDistance;
  chase.height = kChaseHeight;
  chase.lookHeight = kChaseLookHeight;
  chase.lookAhead = kChaseLookAhead;
  chase.partnerShare = kChasePartnerShare;
  chase.pairFill = kChasePairFill;
  chase.rotationSmoothing = 6;  // the road's path is smooth already
  r.camera = &e.CreateObject("Main Camera", r.rig);
  r.camera->SetTag("MainCamera");
  r.camera->AddComponent<Camera>().fieldOfView = 60;
  r.longView = &e.CreateObject("LongViewPos", r.rig);
  r.longView->transform().SetLocalPosition(kLongViewPosition);
  r.longView->transform().SetLocalEulerAngles(kLongViewAngles);
  auto& view = r.camera->AddComponent<BrixCameraView>();
  view.longViewPos = r.longView->ref();
  return r;
}

void AddEmergencyLights(Engine& e, GameObject& body, const VehicleLook& look) {
  VehicleDimensions d = DimensionsOf(look);
  GameObject& bar = e.CreateObject("EmergencyLights", &body);
  bar.transform().SetLocalPosition({0, d.size.y + 0.3f, 0});
  auto& cycle = bar.AddComponent<AmbulanceLight>();
  const Color colours[3] = {{1, 0.1f, 0.08f, 1}, {1, 1, 1, 1}, {0.1f, 0.3f, 1, 1}};
  const float side[3] = {-0.4f, 0, 0.4f};
  for (int i = 0; i < 3; ++i) {
    GameObject& lamp = e.CreateObject(i == 0 ? "Red" : i == 1 ? "White" : "Blue", &bar);
    lamp.transform().SetLocalPosition({side[i] * d.size.x, 0, 0});
    auto& light = lamp.AddComponent<Light>();
    light.type = LightType::Point;
    light.color = colours[i];
    light.range = 8;
    light.intensity = 0;
    light.shadows = false;
    cycle.lights.push_back(light.refAs<Light>());
  }
}

MapIcons DressLevelScene(Engine& e, const LevelCameraRig& camera, const DressingInputs& in) {
  MapIcons icons;
  // The chase camera turns with the road ahead of the pair.
  if (auto* chase = camera.rig ? camera.rig->GetComponent<ChaseCamera>() : nullptr;
      chase && in.course)
    chase->SetPath(in.course->centreLine);
  if (!in.pages) return icons;
  if (auto* view = camera.camera ? camera.camera->GetComponent<BrixCameraView>() : nullptr)
    AddViewButton(e, *in.pages, *view);
  BuildMap(e, *in.pages, in, icons);
  AddPedalSounds(e, *in.pages);
  BuildFailOrbit(e, *in.pages);
  for (size_t i = 0; i < in.playerBodies.size() && i < in.playerLooks.size(); ++i)
    if (in.playerBodies[i] && in.playerLooks[i].emergencyLights)
      AddEmergencyLights(e, *in.playerBodies[i], in.playerLooks[i]);
  for (size_t i = 0; i < in.computerBodies.size() && i < in.computerLooks.size(); ++i)
    if (in.computerBodies[i] && in.computerLooks[i].emergencyLights)
      AddEmergencyLights(e, *in.computerBodies[i], in.computerLooks[i]);
  return icons;
}

}  // namespace tethered::scenes
