#include "scenes/level_props.h"

#include <algorithm>
#include <cmath>

#include "camera/map_camera.h"
#include "camera/mini_map_controller.h"
#include "camera/slow_motion_cam_trigger.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "props/decor.h"
#include "props/hazards.h"
#include "props/prop_animator.h"
#include "scenes/materials.h"
#include "scenes/ui_builder.h"

namespace tethered::scenes {

namespace {

// ---------------------------------------------------------------- shapes

GameObject& Block(Engine& e, GameObject& parent, const char* name, Vec3 size, Color color,
                  std::string texture = {}) {
  GameObject& o = e.CreateObject(name, &parent);
  o.AddComponent<MeshRenderer>(Mesh::Box(size), Mat(color, std::move(texture)));
  return o;
}

GameObject& Volume(Engine& e, GameObject& parent, const char* name, Vec3 size) {
  GameObject& o = e.CreateObject(name, &parent);
  auto& box = o.AddComponent<BoxCollider>();
  box.size = size;
  box.isTrigger = true;
  return o;
}

// A placed root at `at` along the course, facing along the road, on the road's surface.
GameObject& RoadRoot(Engine& e, GameObject& level, const BuiltCourse& c, const char* name, float at,
                     float sideways = 0) {
  RoadFrame f = c.FrameAt(at);
  GameObject& o = e.CreateObject(name, &level);
  o.transform().SetPosition(f.Lane(sideways));
  o.transform().SetRotation(f.Rotation());
  return o;
}

// The same, but down on the ground, level, facing along the road's heading there.
GameObject& GroundRoot(Engine& e, GameObject& level, const BuiltCourse& c, const char* name,
                       float at, float sideways) {
  RoadFrame f = c.FrameAt(at);
  Vec3 flat = Vec3{f.forward.x, 0, f.forward.z}.Normalized();
  Vec3 right{flat.z, 0, -flat.x};
  Vec3 p = f.centre + right * sideways;
  GameObject& o = e.CreateObject(name, &level);
  o.transform().SetPosition({p.x, c.groundHeight, p.z});
  o.transform().SetEulerAngles({0, std::atan2(flat.x, flat.z) * kRadToDeg, 0});
  return o;
}

float Side(const LevelProp& p) { return p.left ? -1.0f : 1.0f; }

// ---------------------------------------------------------------- builders

// A train of three cars on its own track on the ground: across under the road or alongside
// it. Its marker cube stands 60 m past the road (or ahead, alongside); the stopper drops its arm
// there and the train halts five seconds later.
void BuildTrain(Engine& e, GameObject& level, const BuiltCourse& c, const LevelProp& p,
                const MapIcons& icons) {
  float side = Side(p);
  GameObject& track = p.beside ? GroundRoot(e, level, c, "TrainTrack", p.at, side * 28)
                               : GroundRoot(e, level, c, "TrainTrack", p.at, 0);
  if (!p.beside) {
    // Across the road: the track's forward runs from the far side to the near side.
    Vec3 angles = track.transform().EulerAngles();
    track.transform().SetEulerAngles({0, angles.y + 90 * side, 0});
  }
  const float runUp = 110, length = 320;
  Block(e, track, "Rails", {3.2f, 0.3f, length}, {0.35f, 0.3f, 0.28f}, "metal")
      .transform()
      .SetLocalPosition({0, 0.15f, length / 2 - runUp - 20});

  GameObject& train = e.CreateObject("Train", &track);
  train.transform().SetLocalPosition({0, 0, -runUp});
  const Color paint[3] = {{0.85f, 0.6f, 0.1f, 1}, {0.2f, 0.35f, 0.6f, 1}, {0.2f, 0.35f, 0.6f, 1}};
  for (int i = 0; i < 3; ++i) {
    GameObject& car = Block(e, train, i == 0 ? "Locomotive" : "Wagon", {3, 3.4f, 12}, paint[i]);
    car.transform().SetLocalPosition({0, 2.2f, -13.0f * i});
  }
  auto& sensor = train.AddComponent<BoxCollider>();
  sensor.size = {3, 3.4f, 38};
  sensor.center = {0, 2.2f, -13};
  sensor.isTrigger = true;
  train.AddComponent<Rigidbody>().SetKinematic(true);
  auto& move = train.AddComponent<MoveTrain>();
  move.moveUnitsperSeccond = {0, 0, p.speed};
  move.space = Space::Self;
  if (icons.train) train.AddComponent<MakeMapObject>().image = icons.train->refAs<Image>();

  const float markerAt = 60;
  GameObject& cube = Volume(e, track, "TrainCube", {4, 4, 2});
  cube.SetTag("TrainCube");
  cube.transform().SetLocalPosition({0, 2, markerAt});
  Block(e, cube, "Mark", {0.6f, 0.6f, 0.6f}, {1, 0.2f, 0.2f, 1})
      .transform()
      .SetLocalPosition({2.6f, 0, 0});

  GameObject& stopper = e.CreateObject("TrainStopper", &track);
  stopper.transform().SetLocalPosition({2.4f, 1.2f, markerAt + 8});
  Block(e, stopper, "Post", {0.4f, 2.4f, 0.4f}, {0.9f, 0.9f, 0.9f}, "stripes");
  GameObject& arm = e.CreateObject("Arm", &stopper);
  arm.transform().SetLocalPosition({0, 1.1f, 0});
  Block(e, arm, "Boom", {5, 0.25f, 0.25f}, {0.95f, 0.15f, 0.1f}, "stripes")
      .transform()
      .SetLocalPosition({-2.5f, 0, 0});
  auto& anim = arm.AddComponent<PropAnimator>();
  anim.turnBy = {0, 0, -80};
  anim.duration = 1.5f;
  anim.SetEnabled(false);
  arm.transform().SetLocalEulerAngles({0, 0, 80});  // raised until the train arrives
  move.trainStoperAnim = arm.ref();

  // The player starts it about as far before the crossing as the train has to run.
  RoadFrame f = c.FrameAt(p.at);
  GameObject& start = RoadRoot(e, level, c, "TrainStart", std::max(0.0f, p.at - runUp * 0.9f));
  Volume(e, start, "TrainStartVolume", {f.width + 4, 6, 2}).AddComponent<TrainStarter>().train =
      move.refAs<MoveTrain>();
  start.FindChild("TrainStartVolume")->transform().SetLocalPosition({0, 3, 0});
}

// Beside the road: a barrier that swings or rises, or a gate whose two leaves open, when the
// player comes within 30 m. They stand clear of the lanes.
void BuildObstacle(Engine& e, GameObject& level, const BuiltCourse& c, const LevelProp& p) {
  RoadFrame f = c.FrameAt(p.at);
  float edge = f.width / 2 + 0.8f;
  GameObject& root = RoadRoot(e, level, c, "Obstacle", p.at);
  auto leaf = [&](const char* name, float side, Vec3 moveBy, Vec3 turnBy) {
    GameObject& pivot = e.CreateObject(name, &root);
    pivot.transform().SetLocalPosition({side * edge, 1.2f, 0});
    Block(e, pivot, "Bar", {3.5f, 0.35f, 0.35f}, {1, 0.85f, 0.15f}, "stripes")
        .transform()
        .SetLocalPosition({-side * 1.75f, 0, 0});
    Block(e, root, "Post", {0.4f, 2.4f, 0.4f}, {0.25f, 0.25f, 0.28f})
        .transform()
        .SetLocalPosition({side * edge, 1.2f, 0});
    auto& anim = pivot.AddComponent<PropAnimator>();
    anim.moveBy = moveBy;
    anim.turnBy = turnBy;
    anim.duration = 1.2f;
    GameObject& start = Volume(e, pivot, "ObstacleStart", {f.width + 4, 6, 2});
    start.transform().SetLocalPosition({-side * edge, 1.8f, -30});
    start.AddComponent<animstart>();
  };
  // The turn that lifts a bar pointing inwards from `side` (or swings it away down the road).
  auto lift = [](float side) {
    Vec3 tip = Quat::Euler({0, 0, 70}).Rotate({-side, 0, 0});
    return Vec3{0, 0, tip.y > 0 ? 70.0f : -70.0f};
  };
  auto open = [](float side) {
    Vec3 tip = Quat::Euler({0, 80, 0}).Rotate({-side, 0, 0});
    return Vec3{0, tip.z > 0 ? 80.0f : -80.0f, 0};
  };
  float s = Side(p);
  if (p.motion == "gate") {
    leaf("GateLeft", -1, {}, open(-1));
    leaf("GateRight", 1, {}, open(1));
  } else if (p.motion == "rise") {
    leaf("Barrier", s, {0, 2.5f, 0}, {});
  } else {
    leaf("Barrier", s, {}, lift(s));
  }
}

// Across the road at the lip of a drop or jump: the effect camera watches from the side.
void BuildSlowMotion(Engine& e, GameObject& level, const BuiltCourse& c, const LevelProp& p) {
  RoadFrame f = c.FrameAt(p.at);
  GameObject& root = RoadRoot(e, level, c, "SlowMotion", p.at);
  Volume(e, root, "SlowMotionVolume", {f.width + 2, 6, 2}).transform().SetLocalPosition({0, 3, 0});
  GameObject& effect = e.CreateObject("EffectCam", &level);
  // The pair covers about 15 m in its second of slow motion: the camera watches the middle of
  // that stretch from beside the road, a little above the deck.
  RoadFrame middle = c.FrameAt(p.at + 7);
  Vec3 eye = middle.Lane(Side(p) * (f.width / 2 + 18)) + Vec3{0, 5, 0};
  effect.transform().SetPosition(eye);
  effect.transform().SetRotation(LookRotation(middle.centre + Vec3{0, 1, 0} - eye));
  auto& cam = effect.AddComponent<Camera>();
  cam.fieldOfView = 50;
  effect.SetActive(false);
  auto& trigger = root.FindChild("SlowMotionVolume")->AddComponent<SlowMotionCamTrigger>();
  trigger.effectCam = effect.ref();
}

// A painted pad on the road; driving onto it shows the fill indicator, which fills and hides.
void BuildHoldZone(Engine& e, GameObject& level, const BuiltCourse& c, const LevelProp& p,
                   GameObject* indicator) {
  RoadFrame f = c.FrameAt(p.at);
  GameObject& root = RoadRoot(e, level, c, "HoldZone", p.at);
  GameObject& pad =
      Block(e, root, "Pad", {f.width - 1, 0.04f, 10}, {1, 0.75f, 0.1f, 0.55f}, "chevron");
  pad.transform().SetLocalPosition({0, 0.03f, 0});
  GameObject& volume = Volume(e, root, "HoldVolume", {f.width, 5, 10});
  volume.transform().SetLocalPosition({0, 2.5f, 0});
  auto& check = volume.AddComponent<CheckTrigger>();
  if (indicator) check.LevelComplete = indicator->ref();
}

// An emergency vehicle parked on the ground below the road, its light bar cycling.
void BuildLights(Engine& e, GameObject& level, const BuiltCourse& c, const LevelProp& p) {
  GameObject& root = GroundRoot(e, level, c, "EmergencyVehicle", p.at, Side(p) * 16);
  VehicleLook look;
  look.style = (static_cast<int>(p.at) / 10) % 2 ? VehicleStyle::Ambulance : VehicleStyle::Police;
  look.paint = look.style == VehicleStyle::Ambulance ? Color{0.95f, 0.95f, 0.95f, 1}
                                                     : Color{0.1f, 0.15f, 0.35f, 1};
  look.emergencyLights = true;
  BuildVehicleModel(root, look, "Model");
  AddEmergencyLights(e, root, look);
}

// A sign on a post by the road edge whose chevrons scroll towards the way to go.
void BuildSign(Engine& e, GameObject& level, const BuiltCourse& c, const LevelProp& p) {
  RoadFrame f = c.FrameAt(p.at);
  float side = Side(p);
  GameObject& root = RoadRoot(e, level, c, "Sign", p.at, side * (f.width / 2 + 1.2f));
  Block(e, root, "Post", {0.3f, 3, 0.3f}, {0.3f, 0.3f, 0.32f})
      .transform()
      .SetLocalPosition({0, 1.5f, 0});
  GameObject& board = Block(e, root, "Board", {4, 1.2f, 0.2f}, {1, 0.7f, 0.1f}, "chevron");
  board.transform().SetLocalPosition({0, 3.4f, 0});
  board.GetComponent<MeshRenderer>()->material.emission = {0.35f, 0.22f, 0.02f, 1};
  board.AddComponent<MaterialOffset>().scrollSpeed = 0.6f * -side;
}

// A puff of dust that rises where the player passes and removes itself.
void BuildEffect(Engine& e, GameObject& level, const BuiltCourse& c, const LevelProp& p) {
  RoadFrame f = c.FrameAt(p.at);
  GameObject& root = RoadRoot(e, level, c, "Effect", p.at);
  GameObject& dust = e.CreateObject("Dust", &root);
  for (int i = 0; i < 5; ++i) {
    GameObject& puff = e.CreateObject("Puff", &dust);
    puff.AddComponent<MeshRenderer>(Mesh::Sphere(0.8f + 0.15f * i),
                                    Mat({0.75f, 0.68f, 0.55f, 0.45f}));
    puff.transform().SetLocalPosition({(i - 2) * f.width / 6, 0.6f, (i % 2) * 2.0f});
  }
  auto& rise = dust.AddComponent<PropAnimator>();
  rise.moveBy = {0, 3, 4};
  rise.duration = 1.5f;
  dust.AddComponent<DestroyInSec>().sec = 1.6f;
  dust.SetActive(false);
  GameObject& volume = Volume(e, root, "EffectVolume", {f.width, 5, 2});
  volume.transform().SetLocalPosition({0, 2.5f, -4});
  volume.AddComponent<CheckTrigger>().LevelComplete = dust.ref();
}

// The fill indicator on the HUD, hidden until a hold zone shows it.
GameObject* BuildFillIndicator(Engine& e) {
  GameObject* canvas = e.FindIncludingInactive("HUD");
  if (!canvas) return nullptr;
  GameObject& frame = Element(e, *canvas, "HoldFill", {0, 200}, {170, 170});
  AddImage(frame, palette::kPanel, "circle").raycastTarget = false;
  GameObject& fill = Element(e, frame, "Fill", {}, {150, 150});
  Image& image = AddImage(fill, palette::kGold, "ring");
  image.raycastTarget = false;
  image.fillMethod = FillMethod::Radial360;
  image.fillAmount = 0;
  AddText(e, frame, "Label", "HOLD", {0, 0}, {150, 60}, 40);
  auto& filler = frame.AddComponent<ParkingFiller>();
  filler.filler = image.refAs<Image>();
  frame.SetActive(false);
  return &frame;
}

}  // namespace

void BuildLevelProps(Engine& e, GameObject& levelObject, const BuiltCourse& c,
                     const std::vector<LevelProp>& props, const MapIcons& icons) {
  GameObject* indicator = nullptr;
  for (const LevelProp& p : props) {
    if (p.at > c.length) {
      e.Get<Log>().Warning(std::string("level prop ") + std::string(PropKindName(p.kind)) + " at " +
                           std::to_string(p.at) + " m lies past the finish; left out");
      continue;
    }
    switch (p.kind) {
      case PropKind::Train:
        BuildTrain(e, levelObject, c, p, icons);
        break;
      case PropKind::Obstacle:
        BuildObstacle(e, levelObject, c, p);
        break;
      case PropKind::SlowMotion:
        BuildSlowMotion(e, levelObject, c, p);
        break;
      case PropKind::HoldZone:
        if (!indicator) indicator = BuildFillIndicator(e);
        BuildHoldZone(e, levelObject, c, p, indicator);
        break;
      case PropKind::Lights:
        BuildLights(e, levelObject, c, p);
        break;
      case PropKind::Sign:
        BuildSign(e, levelObject, c, p);
        break;
      case PropKind::Effect:
        BuildEffect(e, levelObject, c, p);
        break;
    }
  }
}

}  // namespace tethered::scenes
