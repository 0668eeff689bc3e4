/*
 * Plays one looping clip at a time and keeps two separate levels, the set volume and the duck
 * factor, whose product Apply sends to the source. Duck only moves a deadline; Update glides the
 * factor down until that time and back up afterwards.
 */
#include "audio/bg_sound_manager.h"

#include <algorithm>
#include <cmath>

namespace tethered {

void BGSoundManager::Awake() {
  source_ = gameObject().GetComponent<AudioSource>();
  if (!source_) source_ = &gameObject().AddComponent<AudioSource>();
  SetVolume(100);
  engine().DontDestroyOnLoad(gameObject());
}

void BGSoundManager::PlayAudioClip(const ClipRef& clip) {
  if (source_->IsPlaying()) source_->Stop();
  source_->clip = clip;
  source_->SetLoop(true);
  source_->Play();
}

void BGSoundManager::SetVolume(float percent) {
  // 80 percent becomes 0.8, values outside 0 to 100 are clamped, and NaN or infinity keeps the
  // previous volume.
  volume_ = std::isfinite(percent) ? std::clamp(percent / 100.0f, 0.0f, 1.0f) : volume_;
  Apply();
}
void BGSoundManager::StopPlaying() {
  if (source_->IsPlaying()) source_->Stop();
}
void BGSoundManager::PauseSound() { source_->Pause(); }
void BGSoundManager::ResumeSound() {
  // Continues a paused clip; a stopped one starts again.
  if (source_->Paused())
    source_->UnPause();
  else
    source_->Play();
}
bool BGSoundManager::IsMute() const { return source_->Mute(); }
void BGSoundManager::SetIsMute(bool mute) { source_->SetMute(mute); }

void BGSoundManager::Duck(float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return;
  duckUntil_ = std::max(duckUntil_, engine().time().unscaledTime + seconds);
}

void BGSoundManager::Update() {
  const Time& t = engine().time();
  const bool held = t.unscaledTime < duckUntil_;
  const float target = held ? kDuckLevel : 1.0f;
  if (duck_ == target) return;
  const float dt = static_cast<float>(t.unscaledDeltaTime);
  const float depth = 1.0f - kDuckLevel;
  // The glide is linear: falling 0.35 in 0.2 s, a 0.02 s frame takes off 0.035. The max and min
  // land exactly on the target, which the equality test above needs to end the glide.
  if (duck_ > target)
    duck_ = std::max(target, duck_ - depth * dt / kDuckFall);
  else
    duck_ = std::min(target, duck_ + depth * dt / kDuckRise);
  Apply();
}

void BGSoundManager::Apply() {
  if (source_) source_->SetVolume(volume_ * duck_);
}

}  // namespace tethered
