#pragma once
// The vehicle record, assets/data/vehicles.json: one entry per vehicle with its name, price,
// model look and driving design, for the 30 garage vehicles and the computer vehicles.
// The garage's figures are worked out from each design, so they say what the vehicle does.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/vehicle.h"

namespace tethered::scenes {

struct VehicleCatalogue {
  std::vector<std::string> names;
  std::vector<int> prices;
  std::vector<std::string> power, speed, weight, grip;  // the garage's figures, as shown
};

// 30 entries each. A missing or unreadable file, or a refused field (a value out of range, a
// wrong type), warns with the file and the field and takes the built-in value, so the garage
// works whatever the file holds.
VehicleCatalogue LoadVehicleCatalogue(Engine& e);

// The figures the garage shows for a design.
std::string PowerFigure(const VehicleDesign& design);   // "97 HP"
std::string SpeedFigure(const VehicleDesign& design);   // "150 km/h", reachable on the flat
std::string WeightFigure(const VehicleDesign& design);  // "1200 kg"
std::string GripFigure(const VehicleDesign& design);    // "2.2" (tyre friction)

// For the level scene: the player's vehicle k (0..29) and computer vehicle j (0 to
// ComputerVehicleCount() - 1; others wrap round). Build the model with BuildVehicleModel(look)
// and the body with SetupVehicleBody(design).
VehicleLook PlayerVehicleLook(int k);
VehicleDesign PlayerVehicleDesign(int k);
int ComputerVehicleCount();
VehicleLook ComputerVehicleLook(int j);
VehicleDesign ComputerVehicleDesign(int j);
std::string ComputerVehicleName(int j);

}  // namespace tethered::scenes
