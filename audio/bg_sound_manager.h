#pragma once
// The persistent music player: one looping source.
#include "platform/audio.h"
#include "platform/engine.h"

namespace tethered {

class BGSoundManager : public Component {
 public:
  static Ref<BGSoundManager> _instance;
  // Found among the active objects, or created on a new object "BGSoundManager".
  static BGSoundManager& Instance();

  void Awake() override;
  bool WantsUpdate() const override { return false; }

  void PlayAudioClip(const ClipRef& clip);  // restarts from the beginning, looping
  void SetVolume(float percent);
  void StopPlaying();
  void PauseSound();
  void ResumeSound();
  bool IsMute() const;
  void SetIsMute(bool mute);
  AudioSource* source() const { return source_; }

 private:
  AudioSource* source_ = nullptr;
};

}  // namespace tethered
