#pragma once
// The scene's sound slots: slot 0 is the looping music, every other slot a one-shot effect.
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/instance.h"

namespace tethered {

class AudioClipManager : public Component {
 public:
  static constexpr Registered<AudioClipManager> _instance{};
  // `_instance`, or the first manager among the active objects when that is empty or gone.
  static AudioClipManager* Instance();
  // Plays a slot through the current scene's manager, if the scene has one.
  static void PlaySlot(int soundIndex);

  std::vector<ClipRef> Sounds;
  // Effect slots the music ducks under for the effect's length (scene content).
  std::vector<int> duckingSlots;

  void Play(int soundIndex);
  bool canPlay(int index) const;
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
