/*
 * A press either plays the clip once straight away or, when guarded in reverse, schedules
 * PlayReverseSound by name.
 */
#include "audio/controlls_sound.h"

#include "level/game_manager.h"

namespace tethered {

void ControllsSound::OnPointerDown(const PointerEvent& /*event*/) {
  GameManager* gm = GameManager::_instance.get();
  if (engine().Find(reverseGuard) && gm && gm->isReverse) {
    Invoke("PlayReverseSound", kReverseHold);
    return;
  }
  AudioSource* source = mySound.get();
  if (!source) return;
  source->clip = myClip;
  source->Play();
  source->SetEnabled(true);
  source->SetLoop(false);
}

void ControllsSound::OnPointerUp(const PointerEvent& /*event*/) {
  if (AudioSource* source = mySound.get()) source->SetEnabled(false);
  // A release before the hold time is up must drop the waiting call, or it would switch the source
  // on with nothing pressed.
  CancelInvoke("PlayReverseSound");
}

void ControllsSound::PlayReverseSound() {
  AudioSource* source = mySound.get();
  if (!source) return;
  source->SetEnabled(true);
  source->SetLoop(true);
}

}  // namespace tethered
