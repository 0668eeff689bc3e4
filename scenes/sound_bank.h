#pragma once
// The clip lists of the scenes' sound slots.
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

namespace tethered::scenes {

ClipRef LoadSound(Engine& e, const char* file);
// Slot 0 the menu music, 1 browse, 2 button press; the rest as the level scene has them.
std::vector<ClipRef> MenuSlots(Engine& e);
std::vector<ClipRef> LevelSlots(Engine& e);

}  // namespace tethered::scenes
