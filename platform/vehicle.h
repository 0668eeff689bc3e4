#pragma once
// The vehicle package: raycast vehicles defined by data, the player's controller driven by the
// on-screen controls (or the keyboard on desktop), the computer driver that follows the course,
// the chase camera, and the hooks through which the game hears about the controls. One concept
// per header; this one gathers them.
#include "platform/ai_driver.h"
#include "platform/chase_camera.h"
#include "platform/drive_controls.h"
#include "platform/vehicle_controller.h"
#include "platform/vehicle_design.h"
#include "platform/vehicle_system.h"
