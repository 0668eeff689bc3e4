#include "audio/count_down_sound.h"

#include "audio/bg_sound_manager.h"
#include "platform/ui.h"

namespace tethered {

// The label shows again from nothing: whatever it shows first is a new step.
void CountDownSound::OnEnable() { shown_.clear(); }

void CountDownSound::LateUpdate() {
  const Text* label = gameObject().GetComponent<Text>();
  if (!label || label->text == shown_) return;
  shown_ = label->text;
  if (shown_.empty()) return;
  const ClipRef& clip = shown_ == goText ? go : beep;
  AudioSource* s = source.get();
  if (!clip || !s) return;
  if (BGSoundManager* music = BGSoundManager::_instance.get()) music->Duck(kDuckHold);
  if (s->PlayOneShot(clip, volume))
    engine().Get<EventLog>().Emit("sound",
                                  {{"clip", clip->Name()}, {"source", gameObject().Name()}});
}

}  // namespace tethered
