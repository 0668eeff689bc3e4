#pragma once
// The game's sound catalogue, each entry a recipe for one file in assets/sounds/.
#include <vector>

#include "tools/soundgen/synth.h"

namespace soundgen {

struct Sound {
  const char* name;  // file stem
  Mix (*make)();
  int rate = kRate;  // samples per second of what `make` returns
};

std::vector<Sound> AllSounds();

}  // namespace soundgen
