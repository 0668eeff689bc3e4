#pragma once
// The persistent effect pool: plays each effect once on the first idle pooled source, growing
// by one source when all are busy.
#include <functional>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/signal.h"

namespace tethered {

class PlaySound;

class SoundManager : public Component {
 public:
  static constexpr Registered<SoundManager> _instance{};
  // Found among the active objects, or created on a new object "SoundManager".
  static SoundManager& Instance();
  static Signal<float> SetVolumeEvent;
  static Signal<bool> MuteEvent;

  // When set, each new pooled source is made by this template.
  std::function<GameObject&(Engine&)> CustomAudioSourcePrefab;
  std::vector<ClipRef> Clips;
  std::vector<Ref<PlaySound>> AudioSources;
  bool isMute = false;

  void Awake() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }

  // The pooled source it took; null for an empty clip.
  PlaySound* PlayAudioClip(const ClipRef& clip, float volume);
  void PlayAudioClip(int clipNo);
  void SetVolume(float percent);
  void SetIsMute(bool mute);
  bool IsMute() const { return isMute; }

 private:
  PlaySound& CreatePooledSource();
  int sceneListener_ = 0;
};

// One pooled source of the effect pool.
class PlaySound : public Component {
 public:
  bool isPlayingClip = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }

  // Busy for the clip's length of scaled time; the pool runs it under its own component.
  Routine PlayClip(ClipRef clip, float volume);
  void StopPlaying();
  void HandleMuteEvent(bool mute);
  void HandleSetVolumeEvent(float volume);
  AudioSource* source() const { return source_; }

 private:
  void Unsubscribe();
  AudioSource* source_ = nullptr;
  int muteSub_ = 0;
  int volumeSub_ = 0;
};

// A looping source for a continuous effect; scene controls drive it.
class LoopSoundManager : public Component {
 public:
  static constexpr Registered<LoopSoundManager> _instance{};
  static LoopSoundManager& Instance();
  bool isPauseCalled = false;

  void Awake() override;
  bool WantsUpdate() const override { return false; }

  void Playclip(const ClipRef& clip);
  void Pause();
  void Resume();
  void Stop();
  void SetVolume(float percent);
  bool IsMute() const;
  void SetIsMute(bool mute);
  AudioSource* source() const { return source_; }

 private:
  AudioSource* source_ = nullptr;
};

}  // namespace tethered
