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

constexpr float kGateRaised = 85;   // degrees the booms stand up from level
constexpr float kGateMove = 1.5f;   // seconds a boom takes to come down or go up
constexpr float kSwingMove = 1.0f;  // seconds the arm takes to swing across or back
constexpr float kFlashRate = 1.6f;  // lamp changes per second, each pair in turn
constexpr float kHearing = 160;     // metres from the camera at which a warning falls silent
constexpr float kPortalGap = 1;     // metres from the road edge the train counts from
constexpr float kStopShort =
    6;  // metres short of the stop line a stop aims for (it runs on 2 to 4)
// The stop-or-go rule and the warning it needs. A driver who sees the lamps come on stops if it
// can with at most kDecideDecel after kReaction; one closer drives on, and the warning must then
// see its rear vehicle through with kClearMargin to spare, even a pair going at kSlowest of the
// course speed and picking up no faster than kPickUp; the pair's vehicles lie up to kPairSpread
// apart along the road.
constexpr float kDecideDecel = 3.0f;  // m/s^2
constexpr float kReaction = 0.5f;     // seconds
constexpr float kClearMargin = 1.0f;  // seconds
constexpr float kSlowest = 0.75f;
constexpr float kPickUp = 1.2f;   // m/s^2
constexpr float kPairSpread = 8;  // metres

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

float DecisionGap(float speed) {
  speed = std::max(speed, 0.0f);
  return speed * kReaction + speed * speed / (2 * kDecideDecel) + kStopShort;
}

float WarningNeeded(float speed, float zone) {
  return TimeToCover(DecisionGap(speed) + zone + kPairSpread, kSlowest * speed, speed) +
         kClearMargin;
}

float ClearNeeded(float speed, float zone, float warning) {
  const float fromRest = kReaction + TimeToCover(kStopShort + zone + kPairSpread, 0, speed);
  return std::max(0.0f, fromRest + kClearMargin - warning);
}

std::vector<LitHazard> LitHazardsInSight(Engine& e, float rear, float front) {
  std::vector<LitHazard> out;
  for (const RoadHazard* h : RoadHazard::InPlay(e)) {
    const float gap = h->StopLine() - front;
    if (!h->LampsOn() || gap > HazardCalls::kSight || rear > h->ClearLine()) continue;
    out.push_back({h, gap, DecisionGap(h->speed), h->speed});
  }
  return out;
}

float HazardCalls::Cap(const std::vector<LitHazard>& lit) {
  auto seen = [&](const Call& c) {
    return std::any_of(lit.begin(), lit.end(), [&](const LitHazard& l) { return l.id == c.id; });
  };
  calls_.erase(
      std::remove_if(calls_.begin(), calls_.end(), [&](const Call& c) { return !seen(c); }),
      calls_.end());
  float cap = std::numeric_limits<float>::infinity();
  float nearest = std::numeric_limits<float>::infinity();
  waiting_ = nullptr;
  for (const LitHazard& l : lit) {
    auto call =
        std::find_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.id == l.id; });
    if (call == calls_.end()) {
      // Decided now, once: from where the pair stands, never from how the cycle runs.
      const bool stop = l.gap >= l.decideGap;
      const float room = std::max(l.gap - kStopShort, 1.0f);
      calls_.push_back({l.id, stop, std::max(kPlanDecel, l.speed * l.speed / (2 * room))});
      call = calls_.end() - 1;
    }
    if (!call->stop) continue;
    cap = std::min(cap, std::sqrt(2 * call->decel * std::max(0.0f, l.gap - kStopShort)));
    if (l.gap < nearest) nearest = l.gap, waiting_ = l.id;
  }
  return cap;
}

void HazardPacer::Update() {
  GameManager* gm = GameManager::_instance.get();
  if (!gm || !gm->aiVehicle || !gm->myLevel) return;
  auto* driver = gm->aiVehicle->GetComponentInChildren<AIDriver>();
  auto* car = gm->aiVehicle->GetComponentInChildren<VehicleController>();
  auto* course = gm->myLevel->GetComponent<CourseInfo>();
  GameObject* body = gm->PlayerBody();
  if (!driver || !car || !course || !body || course->centreLine.size() < 2) return;
  // The pair passes as one: the call is made for its front, and holds until its rear is through.
  const float mine = course->NearestTo(body->transform().Position()).distance;
  const float theirs = course->NearestTo(car->transform().Position()).distance;
  const float cap =
      calls_.Cap(LitHazardsInSight(engine(), std::min(mine, theirs), std::max(mine, theirs)));
  if (WaitingFor() && std::fabs(car->CurrentSpeedKmh()) < 1)
    stood_ += static_cast<float>(engine().time().deltaTime);
  // Holding back costs, from when the cap first bites until it is through and back up to
  // speed, the share of each second it goes slower than the level's speed.
  const float free = std::max(gm->aiSped, 1.0f);
  if (cap * 3.6f < free) holding_ = true;
  if (holding_)
    lost_ +=
        engine().time().deltaTime * std::max(0.0f, 1 - std::fabs(car->CurrentSpeedKmh()) / free);
  for (const RoadHazard* h : RoadHazard::InPlay(engine()))
    // Through, and back up to speed (or well on): what it cost is known.
    if (mine > h->ClearLine() && mine < h->ClearLine() + 100 &&
        (car->CurrentSpeedKmh() > 0.9f * gm->aiSped || mine > h->ClearLine() + 60) &&
        std::find(passed_.begin(), passed_.end(), h) == passed_.end()) {
      passed_.push_back(h);
      engine().Get<EventLog>().Emit("hazard", {{"what", "passed"},
                                               {"hazard", std::string(HazardKindName(h->kind))},
                                               {"level", gm->PlayedLevel()},
                                               {"at", static_cast<double>(h->at)},
                                               {"stood", static_cast<double>(stood_)},
                                               {"lost", lost_}});
      stood_ = 0;
      lost_ = 0;
      holding_ = false;
    }
  driver->maxSpeed = std::min(gm->aiSped, cap * 3.6f);
}

}  // namespace tethered
