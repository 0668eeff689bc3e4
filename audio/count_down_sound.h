#pragma once
// The count-down's beeps: one as each number shows and a higher one on the last, with the music
// held down until the count-down is over. It follows the label the count-down writes, so every
// way into the count-down (after the help or at once) sounds the same.
#include <string>

#include "platform/audio.h"
#include "platform/engine.h"

namespace tethered {

class CountDownSound : public Component {
 public:
  // One step of the count-down and a little more, so the music stays down between beeps.
  static constexpr float kDuckHold = 1.1f;
  Ref<AudioSource> source;  // set in the scene
  ClipRef beep;
  ClipRef go;
  std::string goText = "GO.!";
  float volume = 0.7f;  // the beeps are pure tones, loud for their peak

  void OnEnable() override;
  void LateUpdate() override;

 private:
  std::string shown_;
};

}  // namespace tethered
