/*
 * Plays one-shot effects on a growing pool of sources and, separately, one loop that can be
 * paused. PlayAudioClip takes the first idle PlaySound or makes another, then starts its PlayClip
 * routine, whose isPlayingClip flag keeps that entry taken until the clip's length has passed.
 * Volume and mute reach the pool's sources through two static signals, while the loop player sets
 * its own source directly.
 */
#include "audio/sound_manager.h"

#include "audio/bg_sound_manager.h"

#include <string>

namespace tethered {

Signal<float> SoundManager::SetVolumeEvent;
Signal<bool> SoundManager::MuteEvent;

namespace {
// The engine's one T, made on first use.
template <class T>
T& FindOrCreate(const char* name) {
  if (T* t = FindInstance<T>()) return *t;
  Engine& e = Engine::Current();
  T& made = e.CreateObject(name).template AddComponent<T>();
  e.Provide(made.template refAs<T>());
  return made;
}
}  // namespace

// ---------------------------------------------------------------- SoundManager

SoundManager& SoundManager::Instance() { return FindOrCreate<SoundManager>("SoundManager"); }
BGSoundManager& BGSoundManager::Instance() {
  return FindOrCreate<BGSoundManager>("BGSoundManager");
}

void SoundManager::Awake() {
  engine().DontDestroyOnLoad(gameObject());
  // Effects still sounding when a scene has loaded are cut off; their sources stay busy.
  sceneListener_ = engine().OnSceneLoaded([this](const SceneInfo&) {
    for (auto& ps : AudioSources)
      if (ps) ps->StopPlaying();
  });
}

// The scene listener captures a bare this, so it must not outlive the manager.
void SoundManager::OnDestroy() { engine().RemoveSceneLoadedListener(sceneListener_); }

PlaySound* SoundManager::PlayAudioClip(const ClipRef& clip, float volume) {
  if (!clip) return nullptr;
  PlaySound* taken = nullptr;
  for (auto& ps : AudioSources)
    if (ps && !ps->isPlayingClip) {
      taken = ps.get();
      break;
    }
  if (!taken) taken = &CreatePooledSource();
  StartRoutine(taken->PlayClip(clip, volume));
  return taken;
}

void SoundManager::PlayAudioClip(int clipNo) {
  if (clipNo < 0 || clipNo >= static_cast<int>(Clips.size())) {
    engine().Get<Log>().Game(LogLevel::Error,
                             "SoundManager: no clip number " + std::to_string(clipNo));
    return;
  }
  PlayAudioClip(Clips[clipNo], 1.0f);
}

PlaySound& SoundManager::CreatePooledSource() {
  GameObject* object = nullptr;
  AudioSource* source = nullptr;
  if (CustomAudioSourcePrefab) {
    object = &CustomAudioSourcePrefab(engine());
    source = object->GetComponent<AudioSource>();
  } else {
    object = &engine().CreateObject("AudioSource");
  }
  // The AudioSource has to be on the object before PlaySound is added, since PlaySound's Awake
  // adds one of its own when it finds none.
  if (!source) source = &object->AddComponent<AudioSource>();
  object->SetParent(&gameObject(), false);
  auto& ps = object->AddComponent<PlaySound>();
  // The mute signal reaches only sources already subscribed when it is sent, so one made while the
  // pool is muted takes the state from isMute.
  source->SetMute(isMute);
  source->SetVolume(1.0f);
  AudioSources.push_back(ps.refAs<PlaySound>());
  object->SetName("AudioSource" + std::to_string(AudioSources.size()));
  return ps;
}

// 50 percent goes out as 0.5, to the PlaySounds enabled at that moment.
void SoundManager::SetVolume(float percent) { SetVolumeEvent.Emit(percent / 100.0f); }

void SoundManager::SetIsMute(bool mute) {
  // Stored as well as sent, for sources made or enabled later, which read the flag.
  isMute = mute;
  MuteEvent.Emit(mute);
}

// ---------------------------------------------------------------- PlaySound

void PlaySound::Awake() {
  source_ = gameObject().GetComponent<AudioSource>();
  if (!source_) source_ = &gameObject().AddComponent<AudioSource>();
}

void PlaySound::OnEnable() {
  // Clearing first prevents double subscriptions. The handlers capture a bare this, so disabling
  // and destroying must both unsubscribe.
  Unsubscribe();
  muteSub_ = SoundManager::MuteEvent.Subscribe([this](bool m) { HandleMuteEvent(m); });
  volumeSub_ = SoundManager::SetVolumeEvent.Subscribe([this](float v) { HandleSetVolumeEvent(v); });
}

void PlaySound::OnDisable() { Unsubscribe(); }
void PlaySound::OnDestroy() { Unsubscribe(); }

void PlaySound::Unsubscribe() {
  if (muteSub_) SoundManager::MuteEvent.Unsubscribe(muteSub_);
  if (volumeSub_) SoundManager::SetVolumeEvent.Unsubscribe(volumeSub_);
  muteSub_ = volumeSub_ = 0;
}

// The clip is taken by value because the routine can outlast the reference its caller held. The
// component may be destroyed during the wait, so the Ref is tested before the flag is written.
Routine PlaySound::PlayClip(ClipRef clip, float volume) {
  isPlayingClip = true;
  source_->SetVolume(volume);
  source_->PlayOneShot(clip);
  Ref<PlaySound> self = refAs<PlaySound>();
  co_await WaitForSeconds{static_cast<float>(clip->Length())};
  if (self) isPlayingClip = false;
}

void PlaySound::StopPlaying() {
  if (source_) source_->Stop();
}
void PlaySound::HandleMuteEvent(bool mute) { source_->SetMute(mute); }
void PlaySound::HandleSetVolumeEvent(float volume) { source_->SetVolume(volume); }

// ---------------------------------------------------------------- LoopSoundManager

LoopSoundManager& LoopSoundManager::Instance() {
  return FindOrCreate<LoopSoundManager>("LoopSoundManager");
}

void LoopSoundManager::Awake() {
  source_ = gameObject().GetComponent<AudioSource>();
  if (!source_) source_ = &gameObject().AddComponent<AudioSource>();
  source_->SetLoop(true);
}

void LoopSoundManager::Playclip(const ClipRef& clip) {
  // After Pause, the held clip goes on from where it was and the clip passed in is not used. Stop
  // and Resume clear the flag, so a call after them starts its own clip.
  if (isPauseCalled && source_->clip) {
    isPauseCalled = false;
    source_->UnPause();
    return;
  }
  if (source_->IsPlaying()) source_->Stop();
  if (clip) {
    source_->clip = clip;
    source_->Play();
  }
}

void LoopSoundManager::Pause() {
  // Only a sounding loop sets the flag, so pausing a silent player does not turn the next Playclip
  // into a resume.
  if (!source_->IsPlaying()) return;
  isPauseCalled = true;
  source_->Pause();
}

void LoopSoundManager::Resume() {
  isPauseCalled = false;
  if (!source_->IsPlaying()) {
    if (source_->Paused())
      source_->UnPause();
    else
      source_->Play();
  }
}

void LoopSoundManager::Stop() {
  isPauseCalled = false;
  if (source_->IsPlaying()) source_->Stop();
}

void LoopSoundManager::SetVolume(float percent) { source_->SetVolume(percent / 100.0f); }
bool LoopSoundManager::IsMute() const { return source_->Mute(); }
void LoopSoundManager::SetIsMute(bool mute) { source_->SetMute(mute); }

}  // namespace tethered
