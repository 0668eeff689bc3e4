#pragma once
// The game's music: the menu track and one track per group of level themes, each a loop of
// about a minute and a half in sections, at 22,050 Hz (music needs no more, and it is the
// largest thing the game holds in memory); and the count-down's last beep, which the music
// makes room for.
#include <vector>

#include "tools/soundgen/sounds.h"

namespace soundgen {

inline constexpr int kMusicRate = kRate / 2;

std::vector<Sound> MusicSounds();

}  // namespace soundgen
