#pragma once
// The clip lists of the scenes' sound slots.
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

namespace tethered::scenes {

ClipRef LoadSound(Engine& e, const char* file);
// Slot 0 the menu music, 1 browse, 2 button press; the rest as the level scene has them.
std::vector<ClipRef> MenuSlots(Engine& e);
// As the menu's, with the level's music (its theme's) in slot 0: only that track is loaded.
std::vector<ClipRef> LevelSlots(Engine& e, const std::string& music);

// The level's effect slots the music ducks under: the popups' fail sound and the finish.
inline const std::vector<int> kLevelDuckingSlots = {3, 6};
// Beeps for the count-down shown by `label`, at a source of their own on the label's object.
void AddCountDownSound(Engine& e, GameObject& label);

}  // namespace tethered::scenes
