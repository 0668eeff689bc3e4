#pragma once
// The sounds of driving: tyres, wind, impacts and the chain.
#include <vector>

#include "tools/soundgen/sounds.h"

namespace soundgen {

std::vector<Sound> DriveSounds();

}  // namespace soundgen
