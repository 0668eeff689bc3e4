#pragma once
// The garage's view of the vehicle record: names, prices and the figures it shows, worked out of
// each design so that they say what the vehicle does.
#include <string>
#include <vector>

#include "platform/vehicle.h"
#include "scenes/vehicle_record.h"

namespace tethered::scenes {

struct VehicleCatalogue {
  std::vector<std::string> names;
  std::vector<int> prices;
  std::vector<std::string> power, speed, weight, grip;  // the garage's figures, as shown
};

// One entry per garage vehicle of the record.
VehicleCatalogue CatalogueOf(const VehicleRecord& record);

// The figures the garage shows for a design.
std::string PowerFigure(const VehicleDesign& design);   // "97 HP"
std::string SpeedFigure(const VehicleDesign& design);   // "150 km/h", reachable on the flat
std::string WeightFigure(const VehicleDesign& design);  // "1200 kg"
std::string GripFigure(const VehicleDesign& design);    // "2.2" (tyre friction)

}  // namespace tethered::scenes
