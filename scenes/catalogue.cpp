#include "scenes/catalogue.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/assets.h"
#include "shell/game_enum.h"

namespace tethered::scenes {

namespace {

VehicleCatalogue Fallback() {
  VehicleCatalogue c;
  for (int i = 0; i < kVehicleCount; ++i) {
    c.prices.push_back(i < 2 ? 0 : 200 * (i - 1) * (i - 1));
    c.power.push_back(std::to_string(300 + 15 * i) + " HP");
    c.speed.push_back(std::to_string(180 + 3 * i) + " km/h");
    c.weight.push_back(std::to_string(1100 + 25 * i) + " kg");
    c.grip.push_back(std::to_string(60 + i) + " %");
  }
  return c;
}

}  // namespace

VehicleCatalogue LoadVehicleCatalogue(Engine& e) {
  auto path = AssetPath("data/vehicles.json");
  std::ifstream in(path);
  auto fail = [&](const std::string& why) {
    e.log().Warning("vehicle catalogue " + path.string() + ": " + why +
                    "; using built-in prices and details");
    return Fallback();
  };
  if (!in) return fail("cannot be read");
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("vehicles") || !j["vehicles"].is_array())
    return fail("not a vehicle list");
  const auto& list = j["vehicles"];
  if (list.size() != static_cast<size_t>(kVehicleCount))
    return fail("has " + std::to_string(list.size()) + " vehicles, not " +
                std::to_string(kVehicleCount));
  VehicleCatalogue c;
  for (const auto& v : list) {
    if (!v.is_object() || !v.value("price", nlohmann::json()).is_number_integer())
      return fail("an entry has no whole-number price");
    int price = v["price"].get<int>();
    if (price < 0) return fail("a price is negative");
    auto text = [&](const char* key) {
      auto it = v.find(key);
      return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    c.prices.push_back(price);
    c.power.push_back(text("power"));
    c.speed.push_back(text("speed"));
    c.weight.push_back(text("weight"));
    c.grip.push_back(text("grip"));
  }
  return c;
}

}  // namespace tethered::scenes
