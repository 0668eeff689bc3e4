#pragma once
// The platform's back action (a phone's back button, Escape on a desktop): taps the first
// shown button that leaves the current page, closest first.
#include "platform/engine.h"

namespace tethered {

// Returns the name of the button it tapped, or empty when nothing leads back.
std::string GoBack(Engine& engine);

}  // namespace tethered
