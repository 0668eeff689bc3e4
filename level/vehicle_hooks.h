#pragma once
#include "platform/engine.h"

namespace tethered {

// Tells the vehicle package when the computer driver may drive, and hands its control events
// (first gas or touch, gear selector) to the level's GameManager.
void InstallVehicleHooks(Engine& engine);

}  // namespace tethered
