/*
 * Makes looping and one-shot sounds from vehicle, collision and joint state. The loops share a
 * pattern: work out a target, let Approach ease a stored level towards it over scaled time, then
 * write volume and pitch to the source. Starts go through StartDrivingSound, whose false result
 * means nothing began. DrivingSound keeps mute in step with the effect pool, so a subclass that
 * overrides OnEnable, OnDisable or OnDestroy must call the base version too.
 */
#include "audio/driving_sounds.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_manager.h"
#include "platform/gamepad.h"

namespace tethered {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Moves `value` towards `target`, most of the way in about 1/rate seconds.
float Approach(float value, float target, float rate, float dt) {
  // At rate 6 a 0.02 s frame closes 12 percent of the gap; the cap at 1 keeps a long frame from
  // overshooting.
  return value + (target - value) * std::min(1.0f, rate * dt);
}

bool PoolMuted() {
  SoundManager* pool = SoundManager::_instance.get();
  return pool && pool->isMute;
}

}  // namespace

void PrepareDrivingSource(AudioSource& source) {
  source.SetPausesWithTime(true);
  source.SetMute(PoolMuted());
}

bool StartDrivingSound(AudioSource& source, const ClipRef& clip, float volume, bool loop) {
  if (!clip) return false;
  bool started = false;
  if (loop) {
    source.clip = clip;
    source.SetLoop(true);
    source.SetVolume(volume);
    started = source.Play();
  } else {
    started = source.PlayOneShot(clip, volume);
  }
  if (started)
    source.engine().Get<EventLog>().Emit(
        "sound", {{"clip", clip->Name()}, {"source", source.gameObject().Name()}});
  return started;
}

// ---------------------------------------------------------------- DrivingSound

void DrivingSound::OnEnable() {
  // Dropping an earlier subscription first keeps a repeated enable from leaving two. The present
  // mute state is then applied by hand, because MuteEvent reports only later switches.
  Unsubscribe();
  if (AudioSource* s = Source()) PrepareDrivingSource(*s);
  Ref<DrivingSound> self = refAs<DrivingSound>();
  muteSub_ = SoundManager::MuteEvent.Subscribe([self](bool mute) {
    if (self)
      if (AudioSource* s = self->Source()) s->SetMute(mute);
  });
}

void DrivingSound::OnDisable() { Unsubscribe(); }
void DrivingSound::OnDestroy() { Unsubscribe(); }

void DrivingSound::Unsubscribe() {
  if (muteSub_) SoundManager::MuteEvent.Unsubscribe(muteSub_);
  muteSub_ = 0;
}

float DrivingSound::Dt() const { return static_cast<float>(engine().time().deltaTime); }

// ---------------------------------------------------------------- EngineSound

VehicleController* EngineSound::Car() const {
  return gameObject().GetComponent<VehicleController>();
}

// With the defaults, 22.5 km/h is a speed share of 0.25 and its root 0.5; full gas adds 0.15 *
// 0.75 = 0.1125, so the target is 0.8 + 1.2 * 0.6125 = 1.535. The root makes the pitch climb
// fastest at low speed.
float EngineSound::TargetPitch() const {
  VehicleController* car = Car();
  if (!car) return idlePitch;
  float speed = Clamp01(std::abs(car->CurrentSpeedKmh()) / topSpeedKmh);
  float gas = car->controlEnabled ? Clamp01(car->Input().gas) : 0.0f;
  // Gas revs the engine a little above what the road speed gives, most at low speed.
  float revs = std::sqrt(speed) + 0.15f * gas * (1 - speed);
  return idlePitch + (topPitch - idlePitch) * Clamp01(revs);
}

float EngineSound::TargetVolume() const {
  VehicleController* car = Car();
  float speed = car ? Clamp01(std::abs(car->CurrentSpeedKmh()) / topSpeedKmh) : 0.0f;
  float gas = car && car->controlEnabled ? Clamp01(car->Input().gas) : 0.0f;
  // Full gas at a standstill gives 0.3 + 0.45 * 0.4 = 0.48 with the defaults. A listener 12 m away
  // halves that, as 6 / 12 = 0.5; within fullDistance the factor stays 1.
  float v = idleVolume + (fullVolume - idleVolume) * Clamp01(0.6f * speed + 0.4f * gas);
  if (GameObject* ear = listener.get()) {
    float d = (transform().Position() - ear->transform().Position()).Length();
    v *= fullDistance / std::max(d, fullDistance);
  }
  return Clamp01(v * volumeScale);
}

void EngineSound::Start() {
  pitch_ = TargetPitch();
  volume_ = TargetVolume();
  if (AudioSource* s = Source()) {
    s->SetPitch(pitch_);
    started_ = StartDrivingSound(*s, clip, volume_, true);
  }
}

void EngineSound::Update() {
  AudioSource* s = Source();
  if (!s) return;
  float dt = Dt();
  pitch_ = Approach(pitch_, TargetPitch(), 6, dt);
  volume_ = Approach(volume_, TargetVolume(), 6, dt);
  s->SetPitch(pitch_);
  s->SetVolume(volume_);
  if (GameObject* ear = listener.get()) {
    Vec3 to = transform().Position() - ear->transform().Position();
    float d = to.Length();
    // The pan is the sideways part of the direction to the vehicle: 1 straight to the listener's
    // right, 0 dead ahead. At almost no distance there is no direction, so the last pan stays.
    if (d > 1e-3f) s->SetPan(std::clamp(to.Dot(ear->transform().Right()) / d, -1.0f, 1.0f));
  }
  // A start the voice limit turned away is tried again while time runs.
  if (!started_ && dt > 0) started_ = StartDrivingSound(*s, clip, volume_, true);
}

// ---------------------------------------------------------------- TyreSound

float TyreSound::Intensity() const {
  auto* car = gameObject().GetComponent<VehicleController>();
  if (!car || !car->controlEnabled) return 0;
  float kmh = std::abs(car->CurrentSpeedKmh());
  const VehicleInput& in = car->Input();
  // At 32 km/h moving is 0.5 and a steer of 0.75 gives steering 0.5, which makes 0.5 * 0.5 * 0.8 =
  // 0.2, above the default startAt. The strongest of the three causes counts; they do not add up.
  float moving = Clamp01((kmh - 12) / 40);
  float steering = Clamp01((std::abs(in.steer) - 0.5f) / 0.5f);
  float braking = in.gear == Gear::Reverse ? 0.0f : Clamp01((in.brake - 0.3f) / 0.7f);
  float sliding = 0;
  if (auto* rb = gameObject().GetComponent<Rigidbody>()) {
    float sideways = std::abs(rb->Velocity().Dot(transform().Right()));
    sliding = Clamp01((sideways - 1.5f) / 4) * Clamp01(kmh / 20);
  }
  return Clamp01(std::max({moving * steering * 0.8f, moving * braking, sliding}));
}

void TyreSound::Update() {
  AudioSource* s = Source();
  if (!s) return;
  float dt = Dt();
  if (dt <= 0) return;
  float target = Intensity();
  level_ = Approach(level_, target, target > level_ ? 12 : 5, dt);
  bool sounding = s->IsPlaying();
  if (!sounding && target >= startAt) sounding = StartDrivingSound(*s, clip, level_, true);
  if (!sounding) return;
  // Stopping needs both a faded level and a target below startAt; on the level alone, a squeal
  // that has just begun to rise from 0 could be cut off at once.
  if (level_ < 0.02f && target < startAt) {
    s->Stop();
    return;
  }
  s->SetVolume(0.8f * level_);
  s->SetPitch(0.9f + 0.25f * level_);
}

// ---------------------------------------------------------------- WindSound

float WindSound::TargetVolume() const {
  auto* car = gameObject().GetComponent<VehicleController>();
  if (!car) return 0;
  // At 46 km/h with the defaults s is 0.5, which the power lowers to about 0.41, so the wind stays
  // faint until higher speeds. Below fromKmh the clamp gives 0.
  float s = Clamp01((std::abs(car->CurrentSpeedKmh()) - fromKmh) / (fullKmh - fromKmh));
  return maxVolume * std::pow(s, 1.3f);
}

void WindSound::Update() {
  AudioSource* s = Source();
  if (!s) return;
  float dt = Dt();
  if (dt <= 0) return;
  float target = TargetVolume();
  level_ = Approach(level_, target, 3, dt);
  bool sounding = s->IsPlaying();
  if (!sounding && target > 0.02f) sounding = StartDrivingSound(*s, clip, level_, true);
  if (!sounding) return;
  if (level_ < 0.01f && target <= 0.01f) {
    s->Stop();
    return;
  }
  s->SetVolume(level_);
  s->SetPitch(0.85f + 0.4f * (maxVolume > 0 ? level_ / maxVolume : 0.0f));
}

// ---------------------------------------------------------------- ImpactSound

float ImpactSound::VolumeFor(float closingSpeed, float min, float full) {
  // With limits of 0.6 and 8, a speed of 4.3 gives 3.7 / 7.4 = 0.5. Refusing a full speed at or
  // below the minimum also avoids dividing by zero.
  if (!std::isfinite(closingSpeed) || closingSpeed < min || full <= min) return 0;
  return Clamp01((closingSpeed - min) / (full - min));
}

void ImpactSound::OnCollisionEnter(const Collision& c) {
  Vec3 n = c.normal;
  // Only the speed along the contact normal counts, so a glancing scrape is quieter than a head-on
  // knock. A normal too short to give a direction falls back to the whole relative speed.
  float closing = n.Length() > 0.5f ? std::abs(c.relativeVelocity.Dot(n.Normalized()))
                                    : c.relativeVelocity.Length();
  float volume = VolumeFor(closing, minSpeed, fullSpeed);
  if (volume <= 0) return;
  // Felt whether or not the sound is on: a knock, the harder the longer and the deeper.
  if (rumbles) GamepadSystem::Of(engine()).Rumble(volume, 0.5f + 0.5f * volume, 0.1 + 0.2 * volume);
  AudioSource* s = Source();
  if (!s) return;
  // Harder knocks ring a little lower.
  s->SetPitch(1.1f - 0.2f * volume);
  if (StartDrivingSound(*s, clip, volume)) lastVolume = volume;
}

// ---------------------------------------------------------------- ChainSound

float ChainSound::Straightness() const {
  // Links at (0,0), (3,4) and (6,0) measure 10 along the chain and 6 between the ends, giving 0.6.
  // The children must be in chain order, and fewer than two active links give 0.
  std::vector<Vec3> points;
  for (GameObject* link : gameObject().Children())
    if (link->ActiveInHierarchy()) points.push_back(link->transform().Position());
  if (points.size() < 2) return 0;
  float along = 0;
  for (size_t i = 1; i < points.size(); ++i) along += (points[i] - points[i - 1]).Length();
  if (along <= 1e-4f) return 0;
  return (points.back() - points.front()).Length() / along;
}

void ChainSound::Start() {
  rest_ = Straightness();
  armed_ = false;
  Ref<ChainSound> self = refAs<ChainSound>();
  breakListener_ = Physics::AddJointBreakListener(engine(), [self](const JointBreak& b) {
    ChainSound* me = self.get();
    if (!me || !b.gameObject) return;
    if (b.gameObject->Parent() == &me->gameObject()) me->Snap(b.gameObject);
  });
}

void ChainSound::OnDestroy() {
  DrivingSound::OnDestroy();
  if (breakListener_) Physics::RemoveJointBreakListener(engine(), breakListener_);
  breakListener_ = 0;
}

void ChainSound::Snap(GameObject* link) {
  // The rumble has its own flag because snaps counts only a sound that really started: after a
  // failed start a later break can try the sound again without a second rumble.
  if (!rumbled_) {
    rumbled_ = true;
    GamepadSystem::Of(engine()).Rumble(1, 1, 0.6);
  }
  if (snaps > 0) return;
  AudioSource* at = link ? link->GetComponent<AudioSource>() : nullptr;
  if (!at) at = Source();
  if (!at) return;
  // The links' own sources are ready for driving sounds already; a stray one is made so.
  PrepareDrivingSource(*at);
  at->SetPitch(1);
  if (StartDrivingSound(*at, snapClip, 1.0f)) ++snaps;
}

void ChainSound::Update() {
  float dt = Dt();
  if (dt <= 0 || snaps > 0) return;
  sinceCreak_ += dt;
  float straight = Straightness();
  // If the chain first lay at 0.9, the default margins arm it below 0.85 and let it creak from
  // 0.88 up; at 0.94 the volume is 0.4 + 0.6 * 0.5 = 0.7. The space between the limits keeps small
  // trembling from creaking again and again.
  if (straight < rest_ - rearmMargin) armed_ = true;
  float creakAt = rest_ - creakMargin;
  if (!armed_ || straight < creakAt || sinceCreak_ < minGap) return;
  AudioSource* s = Source();
  if (!s) return;
  armed_ = false;
  sinceCreak_ = 0;
  float volume = 0.4f + 0.6f * Clamp01((straight - creakAt) / std::max(1 - creakAt, 1e-3f));
  StartDrivingSound(*s, clip, volume);
}

}  // namespace tethered
