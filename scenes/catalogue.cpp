/*
 * Turns vehicle designs into the short texts the garage shows, one figure at a time or as lists
 * for the whole record.
 */
#include "scenes/catalogue.h"

#include <cmath>
#include <cstdio>

namespace tethered::scenes {

namespace {

std::string Rounded(float value, const char* unit) {
  return std::to_string(static_cast<long>(std::lround(value))) + " " + unit;
}

}  // namespace

std::string PowerFigure(const VehicleDesign& d) {
  // Watts to mechanical horsepower: 72,300 W / 745.7 is about 96.96, shown as "97 HP".
  return Rounded(d.PeakPowerWatts() / 745.7f, "HP");
}
std::string SpeedFigure(const VehicleDesign& d) {
  return Rounded(d.ReachableTopSpeedKmh(), "km/h");
}
std::string WeightFigure(const VehicleDesign& d) { return Rounded(d.mass, "kg"); }
std::string GripFigure(const VehicleDesign& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(d.grip));
  return buf;
}

VehicleCatalogue CatalogueOf(const VehicleRecord& record) {
  VehicleCatalogue c;
  // Each list gets one entry per vehicle, in garage order, so one index means the same vehicle in
  // all of them.
  for (const VehicleEntry& v : record.garage) {
    c.names.push_back(v.name);
    c.prices.push_back(v.price);
    c.power.push_back(PowerFigure(v.design));
    c.speed.push_back(SpeedFigure(v.design));
    c.weight.push_back(WeightFigure(v.design));
    c.grip.push_back(GripFigure(v.design));
  }
  return c;
}

}  // namespace tethered::scenes
