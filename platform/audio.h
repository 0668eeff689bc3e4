#pragma once
// Sound: clips, sources on scene objects, and the global listener volume.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine_system.h"
#include "platform/log.h"
#include "platform/object.h"

namespace tethered {

namespace audio {
class AudioDevice;
struct ClipData;
}  // namespace audio

// Loaded sound data. Shared by every source that plays it.
class AudioClip {
 public:
  AudioClip(std::string name, std::shared_ptr<const audio::ClipData> data);
  const std::string& Name() const { return name_; }
  double Length() const;  // seconds
  const audio::ClipData& Data() const { return *data_; }
  uint32_t BufferFor(audio::AudioDevice& device) const;  // uploaded on first use

 private:
  std::string name_;
  std::shared_ptr<const audio::ClipData> data_;
  mutable audio::AudioDevice* uploadedTo_ = nullptr;
  mutable uint32_t buffer_ = 0;
};
using ClipRef = std::shared_ptr<AudioClip>;

// The engine's sound output: the device, clip loading and the master volume. An engine system
// of the output phase: it moves the device's clock on by each frame's unscaled time.
class AudioSystem : public EngineSystem {
 public:
  explicit AudioSystem(std::unique_ptr<audio::AudioDevice> device);
  ~AudioSystem() override;
  void EndFrame(Engine& engine) override;
  audio::AudioDevice& device() { return *device_; }
  // Loads assets/sounds/<file>; a missing or bad file logs a warning and gives null.
  ClipRef LoadClip(std::string_view file, Log* log = nullptr);
  float ListenerVolume() const;
  void SetListenerVolume(float volume);
  void Advance(double unscaledSeconds);

 private:
  std::unique_ptr<audio::AudioDevice> device_;
  std::vector<std::pair<std::string, ClipRef>> cache_;
};

// A sound emitter on a scene object. Switching the component on starts its clip when
// `playOnEnable` is set; switching it off silences it.
class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  ClipRef clip;
  bool playOnEnable = false;

  float Volume() const { return volume_; }
  void SetVolume(float v);
  bool Mute() const { return mute_; }
  void SetMute(bool m);
  bool Loop() const { return loop_; }
  void SetLoop(bool l);

  void Play();                                                   // `clip` from its start
  void PlayOneShot(const ClipRef& c, float volumeScale = 1.0f);  // on top of what sounds
  void Pause();
  void UnPause();
  void Stop();             // the clip and every one-shot
  bool IsPlaying() const;  // the clip or a one-shot sounds
  bool Paused() const { return paused_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }

 private:
  audio::AudioDevice* Device() const;
  float Gain() const { return mute_ ? 0.0f : volume_; }
  uint32_t mainVoice_ = 0;
  std::vector<uint32_t> oneShots_;
  float volume_ = 1;
  bool mute_ = false;
  bool loop_ = false;
  bool paused_ = false;
};

}  // namespace tethered
