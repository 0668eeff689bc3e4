#pragma once
// The persistent music player: one looping source. The music dips (ducks) under sounds that
// must be heard over it and comes back after, on unscaled time so a paused game never leaves it
// low.
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/instance.h"

namespace tethered {

class BGSoundManager : public Component {
 public:
  static constexpr float kDuckLevel = 0.65f;  // of the music's own volume
  static constexpr float kDuckFall = 0.2f;    // seconds of the glide down
  static constexpr float kDuckRise = 0.5f;    // seconds of the glide back up

  static constexpr Registered<BGSoundManager> _instance{};
  // Found among the active objects, or created on a new object "BGSoundManager".
  static BGSoundManager& Instance();

  void Awake() override;
  void Update() override;

  void PlayAudioClip(const ClipRef& clip);  // restarts from the beginning, looping
  void SetVolume(float percent);
  void StopPlaying();
  void PauseSound();
  void ResumeSound();
  bool IsMute() const;
  void SetIsMute(bool mute);
  AudioSource* source() const { return source_; }

  // Holds the music down for `seconds` of unscaled time from now; a duck already under way is
  // extended, never shortened.
  void Duck(float seconds);
  // 1 when the music is at its own volume, kDuckLevel at the bottom of a duck.
  float DuckFactor() const { return duck_; }

 private:
  void Apply();
  AudioSource* source_ = nullptr;
  float volume_ = 1;  // as SetVolume set it
  float duck_ = 1;
  double duckUntil_ = 0;  // unscaled time
};

}  // namespace tethered
