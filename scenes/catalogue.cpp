#include "scenes/catalogue.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "platform/assets.h"
#include "shell/game_enum.h"

namespace tethered::scenes {

namespace {

using nlohmann::json;

constexpr const char* kRecordFile = "data/vehicles.json";
constexpr int64_t kMaxPrice = 999999;  // six digits fit the buy button
constexpr size_t kMaxNameLength = 40;

// Stand-ins for a refused field: a price that still has to be earned, a plain name.
int BuiltInPrice(int i) { return i < 2 ? 0 : 200 * (i - 1) * (i - 1); }
std::string BuiltInName(int i) { return "Vehicle " + std::to_string(i + 1); }

std::string Rounded(float value, const char* unit) {
  return std::to_string(static_cast<long>(std::lround(value))) + " " + unit;
}

struct Entries {
  std::vector<std::string> names;
  std::vector<int> prices;
  int computerCount = 1;
  std::vector<std::string> computerNames;
};

Entries Read(Log& log) {
  Entries out;
  for (int i = 0; i < kVehicleCount; ++i) {
    out.names.push_back(BuiltInName(i));
    out.prices.push_back(BuiltInPrice(i));
  }
  out.computerNames = {"Computer 1"};
  Asset file = ReadAsset(kRecordFile);
  auto warn = [&](const std::string& why) { log.Warning(why); };
  if (!file) {
    warn("vehicle catalogue: " + file.error + "; using built-in names and prices");
    return out;
  }
  json root = json::parse(file.Text(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    warn(std::string(kRecordFile) + " is not a JSON object; using built-in names and prices");
    return out;
  }
  auto list = root.find("vehicles");
  if (list == root.end() || !list->is_array()) {
    warn(std::string(kRecordFile) +
         ": \"vehicles\" must be a list; using built-in names and prices");
    return out;
  }
  if (list->size() != static_cast<size_t>(kVehicleCount))
    warn(std::string(kRecordFile) + ": \"vehicles\" has " + std::to_string(list->size()) +
         " vehicles, not " + std::to_string(kVehicleCount) +
         "; the others get built-in names and prices");
  for (size_t i = 0; i < list->size() && i < static_cast<size_t>(kVehicleCount); ++i) {
    const json& v = (*list)[i];
    const std::string where = std::string(kRecordFile) + ": vehicles[" + std::to_string(i) + "]";
    if (!v.is_object()) {
      warn(where + " is not an object; using its built-in name and price");
      continue;
    }
    auto name = v.find("name");
    if (name == v.end() || !name->is_string() || name->get<std::string>().empty() ||
        name->get<std::string>().size() > kMaxNameLength)
      warn(where + ".name must be a text of 1 to " + std::to_string(kMaxNameLength) +
           " characters; using \"" + out.names[i] + "\"");
    else
      out.names[i] = name->get<std::string>();
    auto price = v.find("price");
    // Checked as a whole number before narrowing, so 4294967296 cannot become 0.
    if (price == v.end() || !price->is_number_integer() ||
        (price->is_number_unsigned() && price->get<uint64_t>() > uint64_t(kMaxPrice)) ||
        (!price->is_number_unsigned() &&
         (price->get<int64_t>() < 0 || price->get<int64_t>() > kMaxPrice)))
      warn(where + ".price must be a whole number from 0 to " + std::to_string(kMaxPrice) +
           "; using " + std::to_string(out.prices[i]));
    else
      out.prices[i] = static_cast<int>(price->get<int64_t>());
  }
  if (auto c = root.find("computer"); c != root.end() && c->is_array() && !c->empty()) {
    out.computerCount = static_cast<int>(c->size());
    out.computerNames.clear();
    for (size_t j = 0; j < c->size(); ++j) {
      const json& v = (*c)[j];
      auto name = v.is_object() ? v.find("name") : v.end();
      out.computerNames.push_back(v.is_object() && name != v.end() && name->is_string()
                                      ? name->get<std::string>()
                                      : "Computer " + std::to_string(j + 1));
    }
  } else {
    warn(std::string(kRecordFile) +
         ": \"computer\" must be a list of vehicles; using one built-in");
  }
  return out;
}

Log& AnyLog() {
  static Log quiet;
  return Engine::HasCurrent() ? Engine::Current().log() : quiet;
}

}  // namespace

std::string PowerFigure(const VehicleDesign& d) {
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

VehicleCatalogue LoadVehicleCatalogue(Engine& e) {
  Entries entries = Read(e.log());
  VehicleCatalogue c;
  c.names = std::move(entries.names);
  c.prices = std::move(entries.prices);
  for (int i = 0; i < kVehicleCount; ++i) {
    const VehicleDesign d = CatalogueDesign(i);
    c.power.push_back(PowerFigure(d));
    c.speed.push_back(SpeedFigure(d));
    c.weight.push_back(WeightFigure(d));
    c.grip.push_back(GripFigure(d));
  }
  return c;
}

VehicleLook PlayerVehicleLook(int k) { return CatalogueLook(k); }
VehicleDesign PlayerVehicleDesign(int k) { return CatalogueDesign(k); }
int ComputerVehicleCount() { return Read(AnyLog()).computerCount; }
VehicleLook ComputerVehicleLook(int j) { return ComputerLook(j); }
VehicleDesign ComputerVehicleDesign(int j) { return ComputerDesign(j); }
std::string ComputerVehicleName(int j) {
  Entries e = Read(AnyLog());
  const int n = static_cast<int>(e.computerNames.size());
  return e.computerNames[static_cast<size_t>(((j % n) + n) % n)];
}

}  // namespace tethered::scenes
