/*
 * Loads clips, decides which starts may sound, and drives the device voices behind each source. A
 * start asks the system for admission, takes a voice, uploads the clip on its first use, plays it
 * and is then counted against the clip. Sources that pause with time register with the system,
 * which holds and releases them at the end of the frame as the time scale reaches or leaves zero.
 * After a scene change the same step drops cached clips that nobody holds or plays.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "runtime/audio/device.h"
#include "runtime/audio/ogg.h"

namespace tethered {

// ---------------------------------------------------------------- AudioClip

AudioClip::AudioClip(std::string name, std::shared_ptr<const audio::ClipData> data)
    : name_(std::move(name)), length_(data ? data->Length() : 0.0), data_(std::move(data)) {}

// Uploads on the first request and remembers the device even when the upload fails, so a bad clip
// is not tried again on each play. Once the device keeps its own copy the samples are let go,
// after which the clip has nothing left to upload to another device.
uint32_t AudioClip::BufferFor(audio::AudioDevice& device) const {
  if (uploadedTo_ != &device) {
    buffer_ = data_ ? device.Upload(*data_) : audio::kNoBuffer;
    uploadedTo_ = &device;
    if (buffer_ != audio::kNoBuffer && device.KeepsSamples()) data_.reset();
  }
  return buffer_;
}

// uploadedTo_ stays set, so a later BufferFor on the same device answers kNoBuffer instead of
// uploading again.
void AudioClip::ReleaseFrom(audio::AudioDevice& device) const {
  if (uploadedTo_ == &device && buffer_ != audio::kNoBuffer) device.Release(buffer_);
  buffer_ = audio::kNoBuffer;
  data_.reset();
}

// ---------------------------------------------------------------- AudioSystem

AudioSystem::AudioSystem(std::unique_ptr<audio::AudioDevice> device) : device_(std::move(device)) {}
AudioSystem::~AudioSystem() = default;

// Cached under the file name as given, extension included, while the clip's own name loses it:
// "hit.ogg" is the key and "hit" the name. A failure is cached as a null clip, so later loads
// return null without reading the file again.
ClipRef AudioSystem::LoadClip(std::string_view file, Log* log) {
  for (auto& [name, clip] : cache_)
    if (name == file) return clip;
  std::string error;
  const std::string asset = "sounds/" + std::string(file);
  std::optional<audio::ClipData> data;
  if (Asset bytes = ReadAsset(asset))
    data = audio::ParseSound(bytes.bytes, file, &error, device_->NeedsSamples());
  else
    error = bytes.error;
  if (!data) {
    if (log) log->Warning("sound " + asset + " not loaded: " + error);
    cache_.emplace_back(std::string(file), nullptr);
    return nullptr;
  }
  std::string name(file);
  if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  data->name = name;
  auto clip =
      std::make_shared<AudioClip>(name, std::make_shared<audio::ClipData>(std::move(*data)));
  cache_.emplace_back(std::string(file), clip);
  return clip;
}

float AudioSystem::ListenerVolume() const { return device_->ListenerGain(); }
void AudioSystem::SetListenerVolume(float volume) { device_->SetListenerGain(volume); }
void AudioSystem::Advance(double unscaledSeconds) { device_->Advance(unscaledSeconds); }

void AudioSystem::EndFrame(Engine& engine) {
  // Sources started while time stands still are held too, so this runs every stopped frame.
  const bool stopped = engine.time().timeScale <= 0;
  // The previous frame's flag lets the first running frame in to resume what was held; later
  // running frames skip the loop.
  if (stopped || timeStopped_) {
    // Iterates over a copy, so a source joining or leaving timed_ cannot disturb the loop.
    std::vector<AudioSource*> sources = timed_;
    for (AudioSource* s : sources) {
      if (stopped && !s->HeldByTime()) s->PauseForTime();
      if (!stopped && s->HeldByTime()) s->ResumeForTime();
    }
  }
  timeStopped_ = stopped;
  Advance(engine.time().unscaledDeltaTime);
  // By the end of the frame the new scene holds what it loaded; the old one's are let go.
  if (sceneChanged_) {
    sceneChanged_ = false;
    DropUnheldClips();
  }
}

// Only marks the change. Dropping clips here would throw out those the next scene shares with this
// one and force them to be loaded again.
void AudioSystem::BeforeSceneUnload(Engine&) { sceneChanged_ = true; }

// A use count of 1 means that only the cache holds the clip. A voice still playing or paused on it
// keeps it as well, since releasing the buffer would cut the sound off.
void AudioSystem::DropUnheldClips() {
  std::erase_if(cache_, [&](const std::pair<std::string, ClipRef>& entry) {
    const ClipRef& clip = entry.second;
    // A file that failed stays listed, so its warning is not repeated on every load.
    if (!clip || clip.use_count() > 1 || VoicesOf(*clip) > 0) return false;
    // Entries are keyed by the clip's address, so this one must go before the clip does; a new
    // clip at the same address would otherwise inherit its voices.
    std::erase_if(clipVoices_, [&](const ClipVoices& v) { return v.clip == clip.get(); });
    clip->ReleaseFrom(*device_);
    return true;
  });
}

// At least one voice, since a limit of zero would refuse every start.
void AudioSystem::SetVoicesPerClip(int voices) { voicesPerClip_ = std::max(1, voices); }

AudioSystem::ClipVoices& AudioSystem::VoicesFor(const AudioClip& clip) {
  for (auto& e : clipVoices_)
    if (e.clip == &clip) return e;
  clipVoices_.push_back(ClipVoices{&clip, 0, 0, {}});
  return clipVoices_.back();
}

// Finished, stopped and destroyed voices answer false to both queries, so they drop out here
// without anyone having to report their end.
void AudioSystem::Prune(ClipVoices& entry) {
  std::erase_if(entry.voices,
                [&](uint32_t v) { return !device_->IsPlaying(v) && !device_->IsPaused(v); });
}

float AudioSystem::AdmitStart(const AudioClip& clip, float gain, uint64_t frame,
                              uint32_t replacing) {
  ClipVoices& entry = VoicesFor(clip);
  Prune(entry);
  int sounding = static_cast<int>(entry.voices.size());
  // With a limit of 1, a source restarting its own clip would otherwise be blocked by the very
  // sound it is about to replace.
  if (replacing &&
      std::find(entry.voices.begin(), entry.voices.end(), replacing) != entry.voices.end())
    --sounding;
  if (sounding >= voicesPerClip_) return -1;
  if (entry.frame != frame) {
    entry.frame = frame;
    entry.frameGain = 0;
  }
  gain = std::clamp(gain, 0.0f, 1.0f);
  // A silent start is admitted at 0 and uses none of the frame's share. Written as a negation so
  // that NaN lands here too.
  if (!(gain > 0)) return 0;
  float given = std::min(gain, 1.0f - entry.frameGain);
  if (given < kMinStartGain) return -1;
  entry.frameGain += given;
  return given;
}

// Called after the voice has started, because Prune would drop a voice that is not yet playing.
void AudioSystem::CountVoice(const AudioClip& clip, uint32_t voice) {
  // A voice counts for the clip it plays now only.
  for (auto& e : clipVoices_) std::erase(e.voices, voice);
  VoicesFor(clip).voices.push_back(voice);
}

int AudioSystem::VoicesOf(const AudioClip& clip) {
  ClipVoices& entry = VoicesFor(clip);
  Prune(entry);
  return static_cast<int>(entry.voices.size());
}

void AudioSystem::HoldTimed(AudioSource* source) {
  if (std::find(timed_.begin(), timed_.end(), source) == timed_.end()) timed_.push_back(source);
}

void AudioSystem::ReleaseTimed(AudioSource* source) { std::erase(timed_, source); }

// ---------------------------------------------------------------- AudioSource

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

// Null once the source is destroyed, so the setters then only record their value and the playback
// calls do nothing.
audio::AudioDevice* AudioSource::Device() const {
  if (IsDestroyed()) return nullptr;
  return &engine().Get<AudioSystem>().device();
}

void AudioSource::ApplyVoice(audio::AudioDevice& d, uint32_t voice, float gain) {
  d.SetGain(voice, gain);
  d.SetPitch(voice, pitch_);
  d.SetPan(voice, pan_);
}

void AudioSource::SetVolume(float v) {
  volume_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : volume_;
  if (auto* d = Device()) {
    if (mainVoice_) d->SetGain(mainVoice_, Gain());
    for (auto v1 : oneShots_) d->SetGain(v1, Gain());
  }
}

void AudioSource::SetMute(bool m) {
  mute_ = m;
  // Setting the volume to itself sends the current gain to the voices again.
  SetVolume(volume_);
}

void AudioSource::SetLoop(bool l) {
  loop_ = l;
  if (auto* d = Device(); d && mainVoice_) d->SetLoop(mainVoice_, l);
}

void AudioSource::SetPitch(float p) {
  if (!std::isfinite(p)) return;
  pitch_ = std::clamp(p, audio::kMinPitch, audio::kMaxPitch);
  if (auto* d = Device()) {
    if (mainVoice_) d->SetPitch(mainVoice_, pitch_);
    for (auto v : oneShots_) d->SetPitch(v, pitch_);
  }
}

void AudioSource::SetPan(float p) {
  if (!std::isfinite(p)) return;
  pan_ = std::clamp(p, -1.0f, 1.0f);
  if (auto* d = Device()) {
    if (mainVoice_) d->SetPan(mainVoice_, pan_);
    for (auto v : oneShots_) d->SetPan(v, pan_);
  }
}

// Admission comes before any change to the voice, so a refused start leaves the sound already
// playing untouched. The main voice is created on the first admitted start and reused from then
// on.
bool AudioSource::Play() {
  // A switched-off source does not sound; switching it on plays when playOnEnable is set.
  if (!IsActiveAndEnabled() || !clip) return false;
  auto* d = Device();
  AudioSystem& system = engine().Get<AudioSystem>();
  // A restart replaces the voice's own sound, so that does not count against it.
  float gain = system.AdmitStart(*clip, Gain(), engine().time().frameCount, mainVoice_);
  if (gain < 0) return false;
  if (!mainVoice_) mainVoice_ = d->CreateVoice();
  if (!mainVoice_) return false;
  ApplyVoice(*d, mainVoice_, gain);
  d->Play(mainVoice_, clip->BufferFor(*d), loop_);
  system.CountVoice(*clip, mainVoice_);
  paused_ = false;
  // Must follow the device's Play, since only a playing voice can be paused. The sound then waits
  // at its beginning until time runs.
  if (heldByTime_) d->Pause(mainVoice_);
  return true;
}

// Each one-shot gets a voice of its own, so it can overlap the main sound and other one-shots. A
// scale that is not finite counts as 1.
bool AudioSource::PlayOneShot(const ClipRef& c, float volumeScale) {
  if (!IsActiveAndEnabled() || !c) return false;
  auto* d = Device();
  AudioSystem& system = engine().Get<AudioSystem>();
  float scale = std::isfinite(volumeScale) ? std::clamp(volumeScale, 0.0f, 1.0f) : 1.0f;
  float gain = system.AdmitStart(*c, Gain() * scale, engine().time().frameCount);
  if (gain < 0) return false;
  audio::VoiceId voice = audio::kNoVoice;
  // Reuses a voice that has ended, so the list grows only to the largest number needed at once. A
  // paused voice is not free: it still has a sound to resume.
  for (auto v : oneShots_)
    if (!d->IsPlaying(v) && !d->IsPaused(v)) {
      voice = v;
      break;
    }
  if (!voice) {
    voice = d->CreateVoice();
    if (!voice) return false;
    oneShots_.push_back(voice);
  }
  ApplyVoice(*d, voice, gain);
  d->Play(voice, c->BufferFor(*d), false);
  system.CountVoice(*c, voice);
  if (heldByTime_) d->Pause(voice);
  return true;
}

// Leaves paused_ alone, which is how ResumeForTime tells a hold by time from a pause by the game.
void AudioSource::PauseForTime() {
  heldByTime_ = true;
  auto* d = Device();
  if (!d) return;
  if (mainVoice_) d->Pause(mainVoice_);
  for (auto v : oneShots_) d->Pause(v);
}

void AudioSource::ResumeForTime() {
  heldByTime_ = false;
  auto* d = Device();
  if (!d) return;
  // A source the game paused itself stays paused.
  if (mainVoice_ && !paused_) d->Resume(mainVoice_);
  for (auto v : oneShots_) d->Resume(v);
}

void AudioSource::Pause() {
  auto* d = Device();
  if (!d) return;
  if (mainVoice_ && d->IsPlaying(mainVoice_)) {
    d->Pause(mainVoice_);
    paused_ = true;
  }
  for (auto v : oneShots_) d->Pause(v);
}

void AudioSource::UnPause() {
  auto* d = Device();
  if (!d) return;
  if (mainVoice_ && paused_) d->Resume(mainVoice_);
  paused_ = false;
  for (auto v : oneShots_) d->Resume(v);
}

// The voices are kept for the next start; only OnDestroy gives them back.
void AudioSource::Stop() {
  auto* d = Device();
  if (!d) return;
  if (mainVoice_) d->Stop(mainVoice_);
  for (auto v : oneShots_) d->Stop(v);
  paused_ = false;
}

// Paused voices do not count, so a source held by stopped time answers false.
bool AudioSource::IsPlaying() const {
  auto* d = Device();
  if (!d) return false;
  if (mainVoice_ && d->IsPlaying(mainVoice_)) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(), [&](auto v) { return d->IsPlaying(v); });
}

void AudioSource::Listen(bool on) {
  // Repeated calls with the same state end here, so a source joins and leaves the system's list
  // once.
  if (on == timed_ || IsDestroyed()) return;
  timed_ = on;
  if (on) {
    engine().Get<AudioSystem>().HoldTimed(this);
    // Joining while time stands still: held at once, until it runs again.
    if (engine().time().timeScale <= 0) PauseForTime();
  } else {
    engine().Get<AudioSystem>().ReleaseTimed(this);
    // Leaving while held must resume the voices, because EndFrame no longer reaches this source.
    if (heldByTime_) ResumeForTime();
  }
}

void AudioSource::SetPausesWithTime(bool on) {
  pausesWithTime_ = on;
  Listen(on && IsActiveAndEnabled());
}

// Joins before playing, so that with time stopped heldByTime_ is already set and Play starts the
// sound paused.
void AudioSource::OnEnable() {
  if (pausesWithTime_) Listen(true);
  if (playOnEnable) Play();
}

// Stops first: Listen(false) resumes held voices, and a stopped voice has nothing to resume, so no
// sound slips out.
void AudioSource::OnDisable() {
  Stop();
  Listen(false);
  heldByTime_ = false;
}

// The system keeps plain pointers in its timed list, so the source must leave it before its memory
// goes. The device is fetched from the system because Device() answers null for a destroyed
// source.
void AudioSource::OnDestroy() {
  if (timed_) engine().Get<AudioSystem>().ReleaseTimed(this);
  timed_ = false;
  auto& d = engine().Get<AudioSystem>().device();
  if (mainVoice_) d.DestroyVoice(mainVoice_);
  for (auto v : oneShots_) d.DestroyVoice(v);
  mainVoice_ = 0;
  oneShots_.clear();
}

}  // namespace tethered
