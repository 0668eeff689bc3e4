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
#include "scenes/page_layout.h"
#include "scenes/sound_bank.h"

namespace tethered::scenes {

namespace {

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

constexpr float kMapHeight = 120;     // metres above the vehicle
constexpr float kMapHalfHeight = 70;  // metres of ground from the map's centre to its edge

void Mark(GameObject& owner, Image* icon) {
  if (icon) owner.AddComponent<MakeMapObject>().image = icon->refAs<Image>();
}

// The map camera, and on the HUD the view button and the map frame from their layout.
void BuildMapAndView(Engine& e, LevelPages& pages, const DressingInputs& in, BrixCameraView* view,
                     MapIcons& icons) {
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
  GameObject* hud = pages.pauseButton ? pages.pauseButton->Parent() : pages.canvas;
  if (!hud) return;
  PageLayouts ui(e);
  ui.Load("ui/level_map.json", hud);
  Image& panel = ui.ImageAt("MapPanel");
  panel.picture = kMapTexture;  // the map camera's picture: no file holds it
  auto& map = panel.gameObject().AddComponent<MiniMapController>();
  map.mapCamera = cam.refAs<Camera>();
  icons.computer = &ui.ImageAt("AiIcon");
  icons.savePoint = &ui.ImageAt("SavePointIcon");
  icons.finish = &ui.ImageAt("FinishIcon");
  icons.train = &ui.ImageAt("TrainIcon");
  LayoutOperations ops;
  ops["BrixCameraView.CameraChange"] = [target = view ? view->refAs<BrixCameraView>()
                                                      : Ref<BrixCameraView>{}](GameObject&,
                                                                               const std::string&) {
    if (auto* v = target.get()) v->CameraChange();
  };
  ui.Bind(ops);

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
  BuildMapAndView(e, *in.pages, in,
                  camera.camera ? camera.camera->GetComponent<BrixCameraView>() : nullptr, icons);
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
