#include "scenes/level_hazards.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "props/road_hazards.h"
#include "scenes/materials.h"
#include "scenes/sound_bank.h"

namespace tethered::scenes {

namespace {

const Color kRed{1, 0.12f, 0.06f, 1};
const Color kAmber{1, 0.62f, 0.05f, 1};
const Color kPostGrey{0.25f, 0.25f, 0.28f, 1};

GameObject& Block(Engine& e, GameObject& parent, const char* name, Vec3 size, Color color,
                  std::string texture = {}) {
  GameObject& o = e.CreateObject(name, &parent);
  o.AddComponent<MeshRenderer>(Mesh::Box(size), Mat(color, std::move(texture)));
  return o;
}

// A lamp facing the traffic, dim until the hazard lights it.
MeshRenderer& Lamp(Engine& e, GameObject& parent, Vec3 at, Color color) {
  GameObject& o = e.CreateObject("Lamp", &parent);
  o.transform().SetLocalPosition(at);
  const Color dim{color.r * 0.3f, color.g * 0.3f, color.b * 0.3f, 1};
  return o.AddComponent<MeshRenderer>(Mesh::Sphere(0.3f), Mat(dim));
}

// A solid part of the moving piece: it pushes, and a vehicle of the pair it touches crashes.
void Hits(GameObject& part, Vec3 size, RoadHazard& hazard) {
  auto& box = part.AddComponent<BoxCollider>();
  box.size = size;
  part.SetTag("Hazard");
  part.AddComponent<HazardContact>().hazard = hazard.refAs<RoadHazard>();
}

// Where the front of a waiting vehicle stops: a white line across the road; and before it, in
// amber dashes, the decision line: short of it when the lamps come on, a driver stops at the
// white line; past it, it drives on through.
void StopLine(Engine& e, GameObject& root, const RoadHazard& h, float at, float width) {
  const float front = h.StopLine() + RoadHazard::kVehicleReach - 0.6f;
  Block(e, root, "StopLine", {width - 0.6f, 0.03f, 0.45f}, {0.95f, 0.95f, 0.92f, 1})
      .transform()
      .SetLocalPosition({0, 0.025f, front - at});
  const float decide = h.DecisionLine() + RoadHazard::kVehicleReach - 0.6f;
  constexpr int kDashes = 7;
  const float dash = (width - 0.6f) / (2 * kDashes - 1);
  for (int i = 0; i < kDashes; ++i)
    Block(e, root, "DecisionLine", {dash, 0.03f, 0.6f}, kAmber)
        .transform()
        .SetLocalPosition({-(width - 0.6f) / 2 + dash * (2 * i + 0.5f), 0.025f, decide - at});
}

// The cycle from the kind's own, lengthened where the course's speed asks: a warning that sees
// a pair just past the decision line through, and quiet enough after the danger for a pair
// stood at the line to cross before the next.
void Time(RoadHazard& h) {
  auto up = [](float s) { return std::ceil(s * 2) / 2; };
  const float zone = h.ClearLine() - h.StopLine();
  h.cycle.warning = std::max(h.cycle.warning, up(WarningNeeded(h.speed, zone)));
  h.cycle.clear = std::max(h.cycle.clear, up(ClearNeeded(h.speed, zone, h.cycle.warning)));
}

GameObject& Root(Engine& e, GameObject& level, const RoadFrame& f, const char* name) {
  GameObject& o = e.CreateObject(name, &level);
  o.transform().SetPosition(f.centre);
  o.transform().SetRotation(f.Rotation());
  return o;
}

RoadHazard& Hazard(GameObject& root, const LevelHazard& h, float width, float speed, Engine& e,
                   const char* sound) {
  auto& hazard = root.AddComponent<RoadHazard>();
  hazard.speed = speed;
  hazard.kind = h.kind;
  hazard.cycle = CycleOf(h.kind);
  hazard.offset = h.offset;
  hazard.at = h.at;
  hazard.roadWidth = width;
  auto& source = root.AddComponent<AudioSource>();
  source.clip = LoadSound(e, sound);
  source.SetPausesWithTime(true);
  hazard.sound = source.refAs<AudioSource>();
  return hazard;
}

// Two booms from the road's edges that come down across both lanes.
void BuildGate(Engine& e, GameObject& level, const RoadFrame& f, const LevelHazard& h,
               float speed) {
  GameObject& root = Root(e, level, f, "CrossingGate");
  RoadHazard& hazard = Hazard(root, h, f.width, speed, e, "gate_alarm.wav");
  hazard.zoneNear = h.at - 0.4f;
  hazard.zoneFar = h.at + 0.4f;
  Time(hazard);
  const float edge = f.width / 2 + 0.6f, boom = f.width / 2 + 0.4f;
  for (float side : {-1.0f, 1.0f}) {
    Block(e, root, "Post", {0.35f, 2.6f, 0.35f}, kPostGrey)
        .transform()
        .SetLocalPosition({side * edge, 1.3f, 0});
    Block(e, root, "LampBoard", {1.5f, 0.7f, 0.12f}, {0.08f, 0.08f, 0.08f, 1})
        .transform()
        .SetLocalPosition({side * edge, 2.35f, -0.25f});
    for (float dx : {-0.4f, 0.4f})
      hazard.lamps.push_back(
          Lamp(e, root, {side * edge + dx, 2.35f, -0.4f}, kRed).refAs<MeshRenderer>());
    GameObject& pivot = e.CreateObject(side < 0 ? "BoomLeft" : "BoomRight", &root);
    pivot.transform().SetLocalPosition({side * edge, 1.0f, 0});
    pivot.AddComponent<Rigidbody>().SetKinematic(true);
    GameObject& bar = Block(e, pivot, "Bar", {boom, 0.24f, 0.24f}, {0.95f, 0.15f, 0.1f}, "stripes");
    bar.transform().SetLocalPosition({-side * boom / 2, 0, 0});
    Hits(bar, {boom, 0.24f, 0.24f}, hazard);
    hazard.movers.push_back(pivot.ref());
  }
  StopLine(e, root, hazard, h.at, f.width);
}

// A railway across the deck on its own viaduct, with a shed at either end the train comes out
// of as the lamps start.
void BuildTrain(Engine& e, GameObject& level, const RoadFrame& f, const LevelHazard& h,
                float groundHeight, float speed) {
  GameObject& root = Root(e, level, f, "LevelCrossing");
  RoadHazard& hazard = Hazard(root, h, f.width, speed, e, "crossing_bell.wav");
  const float cars = 3, carLength = 12, carGap = 1;
  hazard.trainLength = cars * carLength + (cars - 1) * carGap;
  hazard.cycle.danger = (f.width + 2 + hazard.trainLength) / hazard.trainSpeed;
  hazard.zoneNear = h.at - 1.6f;
  hazard.zoneFar = h.at + 1.6f;
  Time(hazard);
  const float portal = f.width / 2 + 1 + hazard.trainSpeed * hazard.cycle.warning;
  const float shed = hazard.trainLength + 4;

  // The track runs along the root's x axis; the train comes from the chosen side.
  GameObject& track = e.CreateObject("Track", &root);
  track.transform().SetLocalEulerAngles({0, h.left ? 90.0f : -90.0f, 0});
  for (float x : {-0.75f, 0.75f})
    Block(e, track, "Rail", {0.12f, 0.06f, 2 * portal + 2 * shed}, {0.55f, 0.55f, 0.58f}, "metal")
        .transform()
        .SetLocalPosition({x, 0.03f, 0});
  const float deckBelow = f.centre.y - groundHeight;
  for (float side : {-1.0f, 1.0f}) {
    const float bedLength = portal + shed - f.width / 2;
    const float bedMiddle = side * (f.width / 2 + bedLength / 2);
    Block(e, track, "TrackBed", {4, 0.8f, bedLength}, {0.4f, 0.37f, 0.33f})
        .transform()
        .SetLocalPosition({0, -0.42f, bedMiddle});
    for (float z = f.width / 2 + 12; z < portal + shed; z += 24)
      Block(e, track, "Pier", {1.6f, deckBelow, 1.6f}, {0.5f, 0.48f, 0.45f})
          .transform()
          .SetLocalPosition({0, -deckBelow / 2 - 0.8f, side * z});
    Block(e, track, "TrainShed", {6, 6.5f, shed}, {0.3f, 0.22f, 0.18f}, "metal")
        .transform()
        .SetLocalPosition({0, 3.25f, side * (portal + shed / 2)});
  }

  GameObject& train = e.CreateObject("Train", &track);
  train.AddComponent<Rigidbody>().SetKinematic(true);
  const Color paint[3] = {{0.85f, 0.6f, 0.1f, 1}, {0.2f, 0.35f, 0.6f, 1}, {0.2f, 0.35f, 0.6f, 1}};
  for (int i = 0; i < cars; ++i) {
    GameObject& car =
        Block(e, train, i == 0 ? "Locomotive" : "Wagon", {3, 3.4f, carLength}, paint[i]);
    car.transform().SetLocalPosition({0, 1.9f, -carLength / 2 - (carLength + carGap) * i});
    Hits(car, {3, 3.4f, carLength}, hazard);
  }
  hazard.movers.push_back(train.ref());

  for (float side : {-1.0f, 1.0f}) {
    const float x = side * (f.width / 2 + 0.9f);
    Block(e, root, "Post", {0.3f, 3, 0.3f}, kPostGrey)
        .transform()
        .SetLocalPosition({x, 1.5f, -2.6f});
    for (float turn : {35.0f, -35.0f}) {
      GameObject& arm = Block(e, root, "CrossSign", {1.6f, 0.22f, 0.06f}, {0.95f, 0.95f, 0.95f});
      arm.transform().SetLocalPosition({x, 2.85f, -2.78f});
      arm.transform().SetLocalEulerAngles({0, 0, turn});
    }
    Block(e, root, "LampBoard", {1.5f, 0.7f, 0.12f}, {0.08f, 0.08f, 0.08f, 1})
        .transform()
        .SetLocalPosition({x, 2.1f, -2.78f});
    for (float dx : {-0.4f, 0.4f})
      hazard.lamps.push_back(Lamp(e, root, {x + dx, 2.1f, -2.92f}, kRed).refAs<MeshRenderer>());
  }
  StopLine(e, root, hazard, h.at, f.width);
}

// An arm on a pillar at one edge that swings across that side's lane and back.
void BuildSwing(Engine& e, GameObject& level, const RoadFrame& f, const LevelHazard& h,
                float speed) {
  GameObject& root = Root(e, level, f, "SwingArm");
  RoadHazard& hazard = Hazard(root, h, f.width, speed, e, "swing_horn.wav");
  hazard.lampGlow = kAmber;
  const float side = h.left ? -1.0f : 1.0f;
  const float edge = f.width / 2 + 1.0f, length = f.width / 2 + 1.6f;
  // The lane it reaches into, at its nearest to the pillar, is swept this far back.
  const float laneNear = edge - (kLaneOffset + 1.0f);
  hazard.zoneNear = h.at - std::sqrt(std::max(0.0f, length * length - laneNear * laneNear)) - 0.3f;
  hazard.zoneFar = h.at + 0.4f;
  Time(hazard);
  Block(e, root, "Pillar", {0.9f, 3.2f, 0.9f}, {0.9f, 0.75f, 0.1f}, "stripes")
      .transform()
      .SetLocalPosition({side * edge, 1.6f, 0});
  hazard.lamps.push_back(Lamp(e, root, {side * edge, 3.45f, 0}, kAmber).refAs<MeshRenderer>());
  Block(e, root, "LampBoard", {0.6f, 1.1f, 0.12f}, {0.08f, 0.08f, 0.08f, 1})
      .transform()
      .SetLocalPosition({side * edge, 2.5f, -0.5f});
  for (float dy : {0.25f, -0.25f})
    hazard.lamps.push_back(
        Lamp(e, root, {side * edge, 2.5f + dy, -0.62f}, kAmber).refAs<MeshRenderer>());
  GameObject& pivot = e.CreateObject("Arm", &root);
  pivot.transform().SetLocalPosition({side * edge, 0.95f, 0});
  pivot.AddComponent<Rigidbody>().SetKinematic(true);
  GameObject& beam = Block(e, pivot, "Beam", {0.5f, 0.7f, length}, {0.1f, 0.1f, 0.1f}, "stripes");
  beam.transform().SetLocalPosition({0, 0, -length / 2});
  Hits(beam, {0.5f, 0.7f, length}, hazard);
  hazard.movers.push_back(pivot.ref());
  StopLine(e, root, hazard, h.at, f.width);
}

}  // namespace

void BuildLevelHazards(Engine& e, GameObject& levelObject, const BuiltCourse& course,
                       const std::vector<LevelHazard>& hazards, float aiSpeedKmh) {
  if (hazards.empty()) return;
  const float speed = aiSpeedKmh / 3.6f;
  for (const LevelHazard& h : hazards) {
    const RoadFrame f = course.FrameAt(h.at);
    switch (h.kind) {
      case HazardKind::Gate:
        BuildGate(e, levelObject, f, h, speed);
        break;
      case HazardKind::Train:
        BuildTrain(e, levelObject, f, h, course.groundHeight, speed);
        break;
      case HazardKind::Swing:
        BuildSwing(e, levelObject, f, h, speed);
        break;
    }
  }
  e.CreateObject("HazardPacer", &levelObject).AddComponent<HazardPacer>();
}

}  // namespace tethered::scenes
