#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "runtime/audio/device.h"
#include "runtime/audio/wav.h"

namespace tethered {

// ---------------------------------------------------------------- AudioClip

AudioClip::AudioClip(std::string name, std::shared_ptr<const audio::ClipData> data)
    : name_(std::move(name)), data_(std::move(data)) {}

double AudioClip::Length() const { return data_ ? data_->Length() : 0.0; }

uint32_t AudioClip::BufferFor(audio::AudioDevice& device) const {
  if (uploadedTo_ != &device) {
    buffer_ = data_ ? device.Upload(*data_) : audio::kNoBuffer;
    uploadedTo_ = &device;
  }
  return buffer_;
}

// ---------------------------------------------------------------- AudioSystem

AudioSystem::AudioSystem(std::unique_ptr<audio::AudioDevice> device) : device_(std::move(device)) {}
AudioSystem::~AudioSystem() = default;

ClipRef AudioSystem::LoadClip(std::string_view file, Log* log) {
  for (auto& [name, clip] : cache_)
    if (name == file) return clip;
  std::string error;
  const std::string asset = "sounds/" + std::string(file);
  std::optional<audio::ClipData> data;
  if (Asset bytes = ReadAsset(asset))
    data = audio::ParseWav(bytes.bytes, std::filesystem::path(file).stem().string(), &error);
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
void AudioSystem::EndFrame(Engine& engine) { Advance(engine.time().unscaledDeltaTime); }

// ---------------------------------------------------------------- AudioSource

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

audio::AudioDevice* AudioSource::Device() const {
  if (IsDestroyed()) return nullptr;
  return &engine().audio().device();
}

void AudioSource::SetVolume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  if (auto* d = Device()) {
    if (mainVoice_) d->SetGain(mainVoice_, Gain());
    for (auto v1 : oneShots_) d->SetGain(v1, Gain());
  }
}

void AudioSource::SetMute(bool m) {
  mute_ = m;
  SetVolume(volume_);
}

void AudioSource::SetLoop(bool l) {
  loop_ = l;
  if (auto* d = Device(); d && mainVoice_) d->SetLoop(mainVoice_, l);
}

void AudioSource::Play() {
  // A switched-off source does not sound; switching it on plays when playOnEnable is set.
  if (!IsActiveAndEnabled() || !clip) return;
  auto* d = Device();
  if (!mainVoice_) mainVoice_ = d->CreateVoice();
  d->SetGain(mainVoice_, Gain());
  d->Play(mainVoice_, clip->BufferFor(*d), loop_);
  paused_ = false;
}

void AudioSource::PlayOneShot(const ClipRef& c, float volumeScale) {
  if (!IsActiveAndEnabled() || !c) return;
  auto* d = Device();
  audio::VoiceId voice = audio::kNoVoice;
  for (auto v : oneShots_)
    if (!d->IsPlaying(v)) {
      voice = v;
      break;
    }
  if (!voice) {
    voice = d->CreateVoice();
    if (!voice) return;
    oneShots_.push_back(voice);
  }
  d->SetGain(voice, Gain() * std::clamp(volumeScale, 0.0f, 1.0f));
  d->Play(voice, c->BufferFor(*d), false);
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

void AudioSource::Stop() {
  auto* d = Device();
  if (!d) return;
  if (mainVoice_) d->Stop(mainVoice_);
  for (auto v : oneShots_) d->Stop(v);
  paused_ = false;
}

bool AudioSource::IsPlaying() const {
  auto* d = Device();
  if (!d) return false;
  if (mainVoice_ && d->IsPlaying(mainVoice_)) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(), [&](auto v) { return d->IsPlaying(v); });
}

void AudioSource::OnEnable() {
  if (playOnEnable) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  auto& d = engine().audio().device();
  if (mainVoice_) d.DestroyVoice(mainVoice_);
  for (auto v : oneShots_) d.DestroyVoice(v);
  mainVoice_ = 0;
  oneShots_.clear();
}

}  // namespace tethered
