#include "audio/bg_sound_manager.h"

namespace tethered {

Ref<BGSoundManager> BGSoundManager::_instance;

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

void BGSoundManager::SetVolume(float percent) { source_->SetVolume(percent / 100.0f); }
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

}  // namespace tethered
