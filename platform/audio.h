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
  double Length() const { return length_; }  // seconds
  // The samples; null once a device that needs them no more has them (see BufferFor).
  const audio::ClipData* Data() const { return data_.get(); }
  // Uploaded on first use. A device that keeps its own copy (OpenAL) or needs none (the null
  // device) leaves the clip without its samples, so a track is held once rather than twice;
  // the clip then plays on that device only.
  uint32_t BufferFor(audio::AudioDevice& device) const;
  // Frees the device's copy; the clip is not played again after this.
  void ReleaseFrom(audio::AudioDevice& device) const;

 private:
  std::string name_;
  double length_ = 0;
  mutable std::shared_ptr<const audio::ClipData> data_;
  mutable audio::AudioDevice* uploadedTo_ = nullptr;
  mutable uint32_t buffer_ = 0;
};
using ClipRef = std::shared_ptr<AudioClip>;

class AudioSource;

// The engine's sound output: the device, clip loading and the master volume. An engine system
// of the output phase: it moves the device's clock on by each frame's unscaled time, and holds
// the sources that pause with the game while the time scale is 0.
//
// Voice limit: starts of one clip within one frame share a gain of 1 between them, so a clip
// never starts twice in a frame at full volume and a burst of the same sound does not add up
// past the clip's own peak; and at most VoicesPerClip() voices sound one clip at once.
class AudioSystem : public EngineSystem {
 public:
  static constexpr int kDefaultVoicesPerClip = 4;
  // A start left with less gain than this by the frame's earlier starts is not heard: dropped.
  static constexpr float kMinStartGain = 0.02f;

  explicit AudioSystem(std::unique_ptr<audio::AudioDevice> device);
  ~AudioSystem() override;
  void EndFrame(Engine& engine) override;
  void BeforeSceneUnload(Engine& engine) override;
  audio::AudioDevice& device() { return *device_; }
  // Loads assets/sounds/<file>; a missing or bad file logs a warning and gives null. Clips are
  // kept for later loads, until the end of a frame in which a scene was loaded finds one that
  // nothing else holds and nothing sounds: a session does not keep every level's music.
  ClipRef LoadClip(std::string_view file, Log* log = nullptr);
  size_t CachedClips() const { return cache_.size(); }
  float ListenerVolume() const;
  void SetListenerVolume(float volume);
  void Advance(double unscaledSeconds);

  int VoicesPerClip() const { return voicesPerClip_; }
  void SetVoicesPerClip(int voices);  // at least 1
  // The gain a start of `clip` asking for `gain` gets in frame `frame`; negative when it is
  // dropped. A start asking for 0 (a muted or silent source) is let through while voices are
  // left, and takes nothing from the frame's share. `replacing`, a voice about to play the new
  // start instead of what it plays now, does not count against the limit.
  float AdmitStart(const AudioClip& clip, float gain, uint64_t frame, uint32_t replacing = 0);
  // Counts `voice` against `clip` until it ends or plays something else.
  void CountVoice(const AudioClip& clip, uint32_t voice);
  // Voices sounding (or paused) `clip` now.
  int VoicesOf(const AudioClip& clip);

  // Sources that pause with time, listed while switched on.
  void HoldTimed(AudioSource* source);
  void ReleaseTimed(AudioSource* source);

 private:
  struct ClipVoices {
    const AudioClip* clip = nullptr;
    uint64_t frame = 0;
    float frameGain = 0;  // given to starts in `frame`
    std::vector<uint32_t> voices;
  };
  ClipVoices& VoicesFor(const AudioClip& clip);
  void Prune(ClipVoices& entry);
  void DropUnheldClips();

  std::unique_ptr<audio::AudioDevice> device_;
  std::vector<std::pair<std::string, ClipRef>> cache_;
  std::vector<ClipVoices> clipVoices_;
  std::vector<AudioSource*> timed_;
  int voicesPerClip_ = kDefaultVoicesPerClip;
  bool timeStopped_ = false;
  bool sceneChanged_ = false;
};

// A sound emitter on a scene object. Switching the component on starts its clip when
// `playOnEnable` is set; switching it off silences it. Starts go through the system's voice
// limit: Play and PlayOneShot answer whether the sound started.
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
  float Pitch() const { return pitch_; }
  void SetPitch(float p);  // 1 is the clip's own; kept within 0.25..4
  float Pan() const { return pan_; }
  void SetPan(float p);  // -1 left .. 1 right
  // Paused while the time scale is 0 and resumed when time runs again, as the game world's
  // sounds should be; interface sounds leave it off so they still play on a paused game.
  bool PausesWithTime() const { return pausesWithTime_; }
  void SetPausesWithTime(bool on);

  bool Play();                                                   // `clip` from its start
  bool PlayOneShot(const ClipRef& c, float volumeScale = 1.0f);  // on top of what sounds
  void Pause();
  void UnPause();
  void Stop();             // the clip and every one-shot
  bool IsPlaying() const;  // the clip or a one-shot sounds
  bool Paused() const { return paused_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }

  // The system's time-scale hold, for sources that pause with time.
  void PauseForTime();
  void ResumeForTime();
  bool HeldByTime() const { return heldByTime_; }

 private:
  audio::AudioDevice* Device() const;
  float Gain() const { return mute_ ? 0.0f : volume_; }
  void ApplyVoice(audio::AudioDevice& d, uint32_t voice, float gain);
  void Listen(bool on);
  uint32_t mainVoice_ = 0;
  std::vector<uint32_t> oneShots_;
  float volume_ = 1;
  float pitch_ = 1;
  float pan_ = 0;
  bool mute_ = false;
  bool loop_ = false;
  bool paused_ = false;
  bool heldByTime_ = false;
  bool pausesWithTime_ = false;
  bool timed_ = false;  // held by the system's list
};

}  // namespace tethered
