#pragma once
// The vehicle catalogue of assets/data/vehicles.json: prices and detail texts per vehicle.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace tethered::scenes {

struct VehicleCatalogue {
  std::vector<int> prices;
  std::vector<std::string> power, speed, weight, grip;
};

// 30 entries. A missing or bad file warns and gives a built-in catalogue, so the garage works.
VehicleCatalogue LoadVehicleCatalogue(Engine& e);

}  // namespace tethered::scenes
