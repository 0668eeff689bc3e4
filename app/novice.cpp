#include "app/novice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "level/chain_link.h"
#include "level/course_info.h"
#include "level/game_manager.h"
#include "platform/gamepad.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "props/road_hazards.h"

namespace tethered::app {

namespace {

constexpr float kBias = 0.10f;             // misjudged speed, either way
constexpr float kDrift = 0.02f;            // how far the misjudgement wanders about the bias
constexpr float kLookAheadSeconds = 2.2f;  // where a driver looks on the road, at least...
constexpr float kLookAheadMin = 20.0f;     // ...this far, metres
constexpr double kRateBase = 0.1;          // seconds between the two looks a turn is judged from
constexpr double kBrakeTap = 0.2;          // a dab on the brake, then...
constexpr double kBrakeRest = 0.3;         // ...off the brake at least this long
constexpr float kAnticipate = 0.6f;        // seconds ahead it judges where the road swings to
constexpr float kSlack = 0.25f;  // radians it steers towards a chain pulled straight across
constexpr float kSteerDeadband = 0.035f;  // radians off the lane ahead it lets be
constexpr float kHoldSteer = 0.5f;        // radians off from which it holds the key
// With a pad.
constexpr float kTriggerPerKmh = 0.02f;   // further on the trigger per km/h too slow
constexpr float kLearnHold = 0.004f;      // how fast it learns where the trigger holds a speed
constexpr float kPadBrakeOver = 6;        // km/h too fast before it brakes
constexpr float kPadBrakeLight = 0.1f;    // the first squeeze of the brake trigger...
constexpr float kPadBrakePerKmh = 0.02f;  // ...more per km/h beyond...
constexpr float kPadBrakeMost = 0.3f;     // ...never a stamp: a hard brake tears the chain
constexpr float kStickBite = 0.25f;       // where it feels the stick begin to steer
constexpr float kFullStickAim = 0.6f;     // radians off the lane at which the stick goes over
constexpr float kTriggerRate = 4;         // a finger's travel, of the whole, per second
constexpr float kStickRate = 8;           // a thumb's, per second (over in a quarter second)
constexpr float kTriggerShake = 0.02f;    // how unsteadily a finger holds the trigger
constexpr float kStickShake = 0.04f;      // and a thumb the stick
constexpr double kShakeInterval = 0.2;

Vec3 Flat(Vec3 v) {
  v.y = 0;
  float n = v.Length();
  return n > 1e-4f ? v * (1 / n) : Vec3{0, 0, 1};
}

// The first number in the advice label ("Ai Speed is 25 Maintain The Same Speed.").
float NumberIn(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (std::isdigit(static_cast<unsigned char>(text[i])))
      return std::strtof(text.c_str() + i, nullptr);
  return 0;
}

}  // namespace

NoviceDriver::NoviceDriver(uint64_t seed) : rng_(seed) {
  bias_ = std::uniform_real_distribution<float>(-kBias, kBias)(rng_);
}

float NoviceDriver::ChainTautness(GameManager& gm) {
  GameObject* left = gm.chainJointLeft.get();
  GameObject* right = gm.chainJointRight.get();
  ChainLink* chain = gm.chain ? gm.chain->GetComponent<ChainLink>() : nullptr;
  if (!left || !right || !chain || chain->AllChild.empty()) return 0;
  // The chain's length is the way through its links; a straight chain's ends are that far apart.
  std::vector<Vec3> links;
  for (auto& l : chain->AllChild)
    if (l) links.push_back(l->transform().Position());
  if (links.empty()) return 0;
  auto through = [&](Vec3 a, Vec3 b) {
    float n = (links.front() - a).Length() + (b - links.back()).Length();
    for (size_t i = 1; i < links.size(); ++i) n += (links[i] - links[i - 1]).Length();
    return n;
  };
  Vec3 a = left->transform().Position(), b = right->transform().Position();
  float length = std::min(through(a, b), through(b, a));
  return length > 1e-3f ? std::clamp((b - a).Length() / length, 0.0f, 1.0f) : 0;
}

std::optional<NoviceView> NoviceDriver::Look(Engine& e, GameManager& gm) {
  if (!gm.controls || !gm.controls->ActiveInHierarchy()) return std::nullopt;
  GameObject* body = gm.PlayerBody();
  GameObject* ai = gm.aiVehicle.get();
  CourseInfo* course = gm.myLevel ? gm.myLevel->GetComponent<CourseInfo>() : nullptr;
  VehicleController* car = body ? body->GetComponent<VehicleController>() : nullptr;
  VehicleController* aiCar = ai ? ai->GetComponentInChildren<VehicleController>() : nullptr;
  if (!car || !aiCar || !course || course->centreLine.size() < 2) return std::nullopt;

  NoviceView v;
  v.t = e.time().unscaledTime;
  v.speedometer = static_cast<int>(std::lround(std::fabs(car->CurrentSpeedKmh())));
  if (Text* label = gm.aiSpeedTxtDescription.get();
      label && label->gameObject().ActiveInHierarchy())
    v.advised = NumberIn(label->text);

  // Where the computer vehicle shows on the screen: ahead or behind along the view, and how far
  // across it.
  const Transform& me = body->transform();
  Camera* camera = Camera::Main(e);
  Vec3 forward = Flat(camera ? camera->transform().Forward() : me.Forward());
  Vec3 across{forward.z, 0, -forward.x};
  Vec3 offset = aiCar->transform().Position() - me.Position();
  v.ahead = offset.Dot(forward);
  v.aside = offset.Dot(across);
  v.chainTaut = ChainTautness(gm);

  // The road: the middle of its own lane a few tens of metres ahead.
  float speed = static_cast<float>(v.speedometer) / 3.6f;
  float look = std::max(kLookAheadMin, kLookAheadSeconds * speed);
  CourseInfo::Nearest at = course->NearestTo(me.Position());
  Vec3 p = course->PointAt(at.distance + look);
  Vec3 dir = Flat(course->PointAt(at.distance + look + 1) - p);
  Vec3 lane = p - Vec3{dir.z, 0, -dir.x} * course->laneOffset;
  Vec3 local = me.InverseTransformPoint(lane);
  v.roadBearing = std::atan2(local.x, std::max(local.z, 0.1f));

  // Flashing lamps ahead, near enough to make out, and where the pair stands to their lines.
  const float partner = course->NearestTo(aiCar->transform().Position()).distance;
  v.hazards = LitHazardsInSight(e, std::min(at.distance, partner), std::max(at.distance, partner));
  return v;
}

float NoviceDriver::SensedSpeed(int speedometer) const {
  return static_cast<float>(speedometer) * (1 + bias_ + drift_);
}

void NoviceDriver::Forget() {
  seen_.clear();
  keys_ = wanted_ = {};
  brakeSince_ = -1;
  actedOn_ = -1;
  hazardCalls_.Forget();
  wantedPad_ = {};
  trigger_ = brakeTrigger_ = stick_ = 0;
  lastPadStep_ = -1;
}

const NoviceView* NoviceDriver::Recall(double now, const NoviceView& seen,
                                       const NoviceView** before) {
  if (now >= nextDrift_) {
    // The sense of speed wanders a little, once a second.
    drift_ = std::clamp(drift_ + std::normal_distribution<float>(0, 0.006f)(rng_), -kDrift, kDrift);
    nextDrift_ = now + 1;
  }
  seen_.push_back(seen);
  // What it acts on: the latest look at least a reaction time old, and one a little before it.
  const NoviceView* v = nullptr;
  *before = nullptr;
  for (const NoviceView& s : seen_) {
    if (s.t > now - kReaction + 1e-9) break;
    v = &s;
  }
  if (!v) return nullptr;
  for (const NoviceView& s : seen_) {
    if (s.t > v->t - kRateBase + 1e-9) break;
    *before = &s;
  }
  actedOn_ = v->t;
  return v;
}

void NoviceDriver::ForgetOld(const NoviceView* v) {
  while (seen_.size() > 2 && seen_[1].t <= v->t - kRateBase - 1e-9) seen_.pop_front();
}

NoviceKeys NoviceDriver::Step(double now, const NoviceView& seen) {
  const NoviceView* before = nullptr;
  if (const NoviceView* v = Recall(now, seen, &before)) {
    wanted_ = Decide(now, *v, before);
    ForgetOld(v);
  }
  // A thumb goes on and off a key no faster than ten times a second.
  bool* keys[] = {&keys_.gas, &keys_.brake, &keys_.left, &keys_.right};
  const bool wants[] = {wanted_.gas, wanted_.brake, wanted_.left, wanted_.right};
  for (int i = 0; i < 4; ++i) {
    if (*keys[i] == wants[i] || now < changed_[i] + kChangeInterval - 1e-9) continue;
    *keys[i] = wants[i];
    changed_[i] = now;
    if (i == 1 && wants[i]) brakeSince_ = now;
    if (i == 1 && !wants[i]) brakeFree_ = now + kBrakeRest;
  }
  return keys_;
}

NovicePad NoviceDriver::StepPad(double now, const NoviceView& seen) {
  const double dt = lastPadStep_ < 0 ? 0 : std::clamp(now - lastPadStep_, 0.0, 0.1);
  lastPadStep_ = now;
  const NoviceView* before = nullptr;
  if (const NoviceView* v = Recall(now, seen, &before)) {
    DecidePad(*v, before, dt);
    ForgetOld(v);
  }
  if (now >= nextShake_) {
    // Fingers never hold quite still: a new small error every fifth of a second.
    shakeGas_ = std::normal_distribution<float>(0, kTriggerShake)(rng_);
    shakeSteer_ = std::normal_distribution<float>(0, kStickShake)(rng_);
    nextShake_ = now + kShakeInterval;
  }
  // A finger travels, it does not jump.
  auto towards = [&](float at, float want, float rate) {
    const float step = rate * static_cast<float>(dt);
    return std::clamp(want, at - step, at + step);
  };
  trigger_ = towards(trigger_, wantedPad_.gas, kTriggerRate);
  brakeTrigger_ = towards(brakeTrigger_, wantedPad_.brake, kTriggerRate);
  stick_ = towards(stick_, wantedPad_.steer, kStickRate);
  // What the pad reports: its own dead zones, as PadInput reads a real one.
  NovicePad out;
  out.gas =
      trigger_ > 0 ? DeadZoned(std::clamp(trigger_ + shakeGas_, 0.f, 1.f), kPadTriggerDeadZone) : 0;
  out.brake = brakeTrigger_ > 0
                  ? DeadZoned(std::clamp(brakeTrigger_ + shakeGas_, 0.f, 1.f), kPadTriggerDeadZone)
                  : 0;
  out.steer = DeadZoned(std::clamp(stick_ + shakeSteer_, -1.f, 1.f), kPadStickDeadZone);
  return out;
}

float NoviceDriver::TargetSpeed(const NoviceView& v) const {
  // What the label asks, more when the computer vehicle draws ahead, less when it falls behind,
  // and more of either when the chain looks about to pull straight.
  float target = v.advised > 0 ? v.advised : 25;
  target += std::clamp(v.ahead * 1.5f, -8.0f, 8.0f);
  if (v.chainTaut > 0.92f) target += v.ahead >= 0 ? 4 : -4;
  return std::max(target, 0.0f);
}

float NoviceDriver::Aim(const NoviceView& v, const NoviceView* before) const {
  // Towards the lane ahead, judged by where it lies and how fast it swings across the screen.
  float rate = before && v.t > before->t
                   ? (v.roadBearing - before->roadBearing) / static_cast<float>(v.t - before->t)
                   : 0;
  float aim = v.roadBearing + kAnticipate * rate;
  // A chain pulled straight across: towards the computer vehicle, to give it slack.
  if (v.chainTaut > 0.9f) aim += std::copysign(kSlack * (v.chainTaut - 0.9f) / 0.1f, v.aside);
  return aim;
}

float NoviceDriver::HazardCap(const NoviceView& v) {
  // Lamps flashing ahead: short of the decision line as they come on, it stops at the stop line
  // and waits there until they go out; past it, it drives on through.
  return hazardCalls_.Cap(v.hazards) * 3.6f;
}

NoviceKeys NoviceDriver::Decide(double now, const NoviceView& v, const NoviceView* before) {
  NoviceKeys k;
  float target = TargetSpeed(v);
  float sensed = SensedSpeed(v.speedometer);
  const float cap = HazardCap(v);
  const bool forHazard = cap < target;
  target = std::min(target, cap);
  k.gas = sensed < target - 1 || (keys_.gas && sensed < target + 1);
  // The brake in dabs: held a moment, then let go, as a held brake would tear the chain.
  bool over = sensed > target + (forHazard ? 2 : 6);
  if (keys_.brake)
    k.brake = over && now < brakeSince_ + kBrakeTap;
  else
    k.brake = over && now >= brakeFree_;
  if (k.brake) k.gas = false;

  // Steering: far off the lane ahead, the key is held; a little off, it is tapped.
  const float aim = Aim(v, before);
  auto steer = [&](bool on, int key, bool want) {
    if (!want) return false;
    if (std::fabs(aim) > kHoldSteer) return true;
    // A tap: on for one change interval, then off twice as long.
    return on ? now < changed_[key] + kChangeInterval + 1e-9
              : now >= changed_[key] + 2 * kChangeInterval - 1e-9;
  };
  k.left = steer(keys_.left, 2, aim < -kSteerDeadband);
  k.right = steer(keys_.right, 3, aim > kSteerDeadband);
  return k;
}

void NoviceDriver::DecidePad(const NoviceView& v, const NoviceView* before, double dt) {
  const float cap = HazardCap(v);
  const bool forHazard = cap < TargetSpeed(v);
  const float target = std::min(TargetSpeed(v), cap);
  const float error = target - SensedSpeed(v.speedometer);  // km/h too slow
  // The trigger: held where it believes the speed holds, pressed further while too slow and eased
  // off while too fast; where it holds is learnt slowly from how the speed answers.
  triggerHold_ = std::clamp(triggerHold_ + kLearnHold * error * static_cast<float>(dt), 0.f, 1.f);
  NovicePad want;
  want.gas = std::clamp(triggerHold_ + kTriggerPerKmh * error, 0.f, 1.f);
  // Far too fast: off the gas and a light squeeze of the brake, more the further over.
  if (-error > (forHazard ? 2 : kPadBrakeOver)) {
    want.gas = 0;
    want.brake =
        std::clamp(kPadBrakeLight + kPadBrakePerKmh * (-error - kPadBrakeOver), 0.f, kPadBrakeMost);
  }
  // Stopping at a hazard's line: off the trigger, and a light squeeze to stand there.
  if (forHazard && target < 1) want.gas = 0, want.brake = std::max(want.brake, kPadBrakeLight);
  // The stick: left at rest near the lane; otherwise pushed in proportion to how far off the
  // lane ahead is, from where it felt the stick begin to bite, all the way when far off.
  const float aim = Aim(v, before);
  if (std::fabs(aim) > kSteerDeadband)
    want.steer = std::copysign(
        kStickBite + (1 - kStickBite) * std::min(std::fabs(aim) / kFullStickAim, 1.f), aim);
  wantedPad_ = want;
}

}  // namespace tethered::app
