#pragma once
// A vehicle model's meshes are made when the model is first shown on a screen that draws: a
// garage or a level holds thirty models and shows one, and headless runs draw nothing. The
// objects (root, body, wheels) and the measures exist from the start.
#include "platform/engine.h"

namespace tethered::render {

// Makes the meshes of the model under `root` now if they are still to be made; false when there
// is no such model (already made, or `root` is not a model's root). For tools and tests that look
// at the meshes without a screen.
bool BuildVehicleMeshesNow(GameObject& root);
// Whether models of this engine get their meshes when shown although nothing draws (tests of
// what a screen would show). Off by default.
void SetBuildVehicleMeshesHeadless(Engine& engine, bool build);
// How many models of this engine have had their meshes made so far.
int VehicleMeshesBuilt(Engine& engine);

}  // namespace tethered::render
