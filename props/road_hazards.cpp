#include "props/road_hazards.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "level/course_info.h"
#include "level/game_manager.h"
#include "level/player_manager.h"
#include "platform/vehicle.h"

namespace tethered {

namespace {

constexpr float kGateRaised = 85;     // degrees the booms stand up from level
constexpr float kGateMove = 1.5f;     // seconds a boom takes to come down or go up
constexpr float kSwingMove = 1.0f;    // seconds the arm takes to swing across or back
constexpr float kFlashRate = 1.6f;    // lamp changes per second, each pair in turn
constexpr float kHearing = 160;       // metres from the camera at which a warning falls silent
constexpr float kClearMargin = 1.0f;  // seconds a driver wants to be through before a danger
constexpr float kPickUp = 1.2f;       // m/s^2 the pair gathers speed with, for its estimates
constexpr float kLookAhead = 220;     // metres ahead a driver takes hazards into account
constexpr float kPortalGap = 1;       // metres from the road edge the train counts from
constexpr float kFirmBrake = 3.0f;    // m/s^2 a driver can still stop with when the lamps start
constexpr float kStopShort = 2.5f;    // metres short of the stop line a planned stop aims for

std::vector<RoadHazard*>& Registry() {
  static std::vector<RoadHazard*> all;
  return all;
}

float Smooth(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}

// How far a boom or arm is into the road, 0..1, `u` seconds into the danger.
float Reach(float u, float danger, float move) {
  if (u < 0 || u > danger) return 0;
  return Smooth(std::min(u / move, (danger - u) / move));
}

// Seconds to cover `d` metres starting at `v0`, gathering speed up to `cruise`.
float TimeToCover(float d, float v0, float cruise) {
  v0 = std::max(v0, 0.0f);
  cruise = std::max({cruise, v0, 0.5f});
  const float toCruise = (cruise * cruise - v0 * v0) / (2 * kPickUp);
  if (d <= toCruise) return (-v0 + std::sqrt(v0 * v0 + 2 * kPickUp * d)) / kPickUp;
  return (cruise - v0) / kPickUp + (d - toCruise) / cruise;
}

bool Within(const GameObject* o, const GameObject* root) {
  for (; o; o = o->Parent())
    if (o == root) return true;
  return false;
}

}  // namespace

std::string_view HazardKindName(HazardKind kind) {
  switch (kind) {
    case HazardKind::Gate:
      return "gate";
    case HazardKind::Train:
      return "train";
    case HazardKind::Swing:
      return "swing";
  }
  return "?";
}

HazardCycle CycleOf(HazardKind kind) {
  switch (kind) {
    case HazardKind::Gate:
      return {4, 2 * kGateMove + 3, 9};
    case HazardKind::Train:
      return {6, 4, 10};  // the danger is set from the train's length and speed when built
    case HazardKind::Swing:
      return {4, 2 * kSwingMove + 2.4f, 7};
  }
  return {};
}

double RoadHazard::CycleTime() const {
  const double period = std::max(cycle.Period(), 0.1f);
  const double t = engine().time().time - start_ + offset;
  return std::fmod(std::fmod(t, period) + period, period);
}

HazardPhase RoadHazard::Phase() const {
  const double c = CycleTime();
  if (c < cycle.warning) return HazardPhase::Warning;
  if (c < cycle.warning + cycle.danger) return HazardPhase::Danger;
  return HazardPhase::Clear;
}

float RoadHazard::UntilDanger() const {
  const double c = CycleTime();
  if (c < cycle.warning) return static_cast<float>(cycle.warning - c);
  if (c < cycle.warning + cycle.danger) return 0;
  return static_cast<float>(cycle.Period() - c + cycle.warning);
}

float RoadHazard::TrainNose() const {
  const float edge = roadWidth / 2 + kPortalGap;
  return -edge + trainSpeed * static_cast<float>(CycleTime() - cycle.warning);
}

// A scene torn down whole may not disable its components first: the list never keeps one gone.
RoadHazard::~RoadHazard() {
  auto& all = Registry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void RoadHazard::Awake() { start_ = engine().time().time; }

void RoadHazard::OnEnable() {
  auto& all = Registry();
  if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
  Pose(CycleTime());
}

void RoadHazard::OnDisable() {
  auto& all = Registry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (sound) sound->Stop();
  sounding_ = false;
}

std::vector<RoadHazard*> RoadHazard::InPlay(Engine& e) {
  std::vector<RoadHazard*> out;
  for (RoadHazard* h : Registry())
    if (&h->engine() == &e && h->gameObject().ActiveInHierarchy()) out.push_back(h);
  return out;
}

void RoadHazard::Pose(double c) {
  const float u = static_cast<float>(c - cycle.warning);  // seconds into the danger
  switch (kind) {
    case HazardKind::Gate: {
      const float down = Reach(u, cycle.danger, kGateMove);
      for (size_t i = 0; i < movers.size(); ++i)
        if (GameObject* boom = movers[i].get()) {
          const float side = i % 2 ? -1.0f : 1.0f;  // the left boom rises anticlockwise
          boom->transform().SetLocalEulerAngles({0, 0, side * kGateRaised * (1 - down)});
        }
      break;
    }
    case HazardKind::Train:
      for (const Ref<GameObject>& m : movers)
        if (GameObject* train = m.get()) {
          const float nose = TrainNose();
          const float portal = roadWidth / 2 + kPortalGap + trainSpeed * cycle.warning;
          // Out of sight inside its portals between runs.
          const bool out = nose < -portal || nose - trainLength > portal;
          if (train->ActiveSelf() == out) train->SetActive(!out);
          if (!out) train->transform().SetLocalPosition({0, 0, nose});
        }
      break;
    case HazardKind::Swing:
      for (const Ref<GameObject>& m : movers)
        if (GameObject* arm = m.get()) {
          const float side = arm->transform().LocalPosition().x < 0 ? -1.0f : 1.0f;
          arm->transform().SetLocalEulerAngles(
              {0, side * 90 * Reach(u, cycle.danger, kSwingMove), 0});
        }
      break;
  }
}

void RoadHazard::Update() {
  const double c = CycleTime();
  Pose(c);
  const bool on = c < cycle.warning + cycle.danger;
  // The lamps in two sets, taking turns, as at a crossing.
  const bool firstSet = static_cast<int>(c * kFlashRate) % 2 == 0;
  for (size_t i = 0; i < lamps.size(); ++i)
    if (MeshRenderer* lamp = lamps[i].get()) {
      const bool lit = on && (i % 2 == 0) == firstSet;
      lamp->material.emission = lit ? lampGlow : Color{0, 0, 0, 1};
    }
  if (AudioSource* s = sound.get()) {
    if (on && !sounding_) {
      s->SetLoop(true);
      s->Play();
    } else if (!on && sounding_) {
      s->Stop();
    }
    sounding_ = on;
    if (on) {
      float heard = 1;
      if (Camera* cam = Camera::Main(engine()))
        heard = std::clamp(
            1 - (cam->transform().Position() - transform().Position()).Length() / kHearing, 0.0f,
            1.0f);
      s->SetVolume(heard * heard);
    }
  }
}

void HazardContact::OnCollisionEnter(const Collision& collision) {
  GameManager* gm = GameManager::_instance.get();
  RoadHazard* h = hazard.get();
  if (!gm || !h || !collision.gameObject) return;
  GameObject* body = gm->PlayerBody();
  const bool player = body && Within(collision.gameObject, body);
  const bool partner = gm->aiVehicle && Within(collision.gameObject, gm->aiVehicle.get());
  if (!player && !partner) return;
  if (!gm->isLevelComplete && !PlayerManager::isCollided)
    engine().Get<EventLog>().Emit("hazard", {{"what", "hit"},
                                             {"hazard", std::string(HazardKindName(h->kind))},
                                             {"vehicle", player ? "player" : "computer"},
                                             {"level", gm->PlayedLevel()},
                                             {"at", static_cast<double>(h->at)}});
  PlayerManager::RegisterCrash(engine());
}

HazardAdvice AdviseOnHazards(Engine& e, float rear, float front, float speed, float cruise,
                             float decel) {
  HazardAdvice advice;
  speed = std::max(speed, 0.0f);
  decel = std::max(decel, 0.5f);
  for (const RoadHazard* h : RoadHazard::InPlay(e)) {
    const float gap = h->StopLine() - front;
    // Past its stop line a driver is committed, and behind it once through.
    if (gap <= 0 || gap > kLookAhead) continue;
    const float stopping = speed * speed / (2 * std::max(decel, kFirmBrake));
    const float through = TimeToCover(h->ClearLine() - rear, speed, cruise);
    const float until = h->UntilDanger();
    bool go = through + kClearMargin < until;
    // Once the lamps flash a driver stops if it can; one too close goes on, and the warning is
    // long enough for it to be through.
    if (h->Phase() == HazardPhase::Warning && gap >= stopping) go = false;
    if (h->Phase() == HazardPhase::Warning && gap < stopping) go = through < until;
    if (go) continue;
    const float limit = std::sqrt(2 * decel * std::max(0.0f, gap - kStopShort));
    if (limit < advice.speedLimit) {
      advice.speedLimit = limit;
      advice.waitingFor = h;
    }
  }
  return advice;
}

void HazardPacer::Update() {
  waiting_ = nullptr;
  GameManager* gm = GameManager::_instance.get();
  if (!gm || !gm->aiVehicle || !gm->myLevel) return;
  auto* driver = gm->aiVehicle->GetComponentInChildren<AIDriver>();
  auto* car = gm->aiVehicle->GetComponentInChildren<VehicleController>();
  auto* course = gm->myLevel->GetComponent<CourseInfo>();
  GameObject* body = gm->PlayerBody();
  if (!driver || !car || !course || !body || course->centreLine.size() < 2) return;
  // The pair passes as one: the vehicle in front stops at the line, the one behind must be
  // through in time.
  const float mine = course->NearestTo(body->transform().Position()).distance;
  const float theirs = course->NearestTo(car->transform().Position()).distance;
  const float distance = std::min(mine, theirs);
  HazardAdvice advice =
      AdviseOnHazards(engine(), distance, std::max(mine, theirs),
                      std::fabs(car->CurrentSpeedKmh()) / 3.6f, gm->aiSped / 3.6f, kDecel);
  waiting_ = advice.waitingFor;
  if (waiting_ && std::fabs(car->CurrentSpeedKmh()) < 1)
    stood_ += static_cast<float>(engine().time().deltaTime);
  for (const RoadHazard* h : RoadHazard::InPlay(engine()))
    if (mine > h->ClearLine() && mine < h->ClearLine() + 30 &&
        std::find(passed_.begin(), passed_.end(), h) == passed_.end()) {
      passed_.push_back(h);
      engine().Get<EventLog>().Emit("hazard", {{"what", "passed"},
                                               {"hazard", std::string(HazardKindName(h->kind))},
                                               {"level", gm->PlayedLevel()},
                                               {"at", static_cast<double>(h->at)},
                                               {"stood", static_cast<double>(stood_)}});
      stood_ = 0;
    }
  driver->maxSpeed = std::min(gm->aiSped, advice.speedLimit * 3.6f);
}

}  // namespace tethered
