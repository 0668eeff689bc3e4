// The driving designs of the vehicle record, data/vehicles.json (the garage reads the names and
// prices, the renderer the looks, this package the designs).
#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>

#include "platform/assets.h"
#include "platform/vehicle.h"

namespace tethered {

namespace {

using nlohmann::json;

constexpr const char* kRecordFile = "data/vehicles.json";
constexpr int kCatalogueSize = 30;

void Warn(const std::string& text) {
  if (Engine::HasCurrent())
    Engine::Current().log().Warning(text);
  else
    std::fprintf(stderr, "tethered: warning: %s\n", text.c_str());
}

// Both lists start filled with default designs, so a failed read still leaves something to index.
struct Designs {
  std::vector<VehicleDesign> catalogue = std::vector<VehicleDesign>(kCatalogueSize);
  std::vector<VehicleDesign> computer = std::vector<VehicleDesign>(1);
};

// A nonzero expected count fixes the size of the output: with 30 expected, 28 entries leave the
// last two at their defaults and 32 have the last two ignored. Zero lets the file decide the size.
// A missing or empty list returns before out is touched, so it never becomes empty.
void ReadList(const json& root, const char* list, size_t expected,
              std::vector<VehicleDesign>& out) {
  auto it = root.find(list);
  if (it == root.end() || !it->is_array() || it->empty()) {
    Warn(std::string(kRecordFile) + ": \"" + list +
         "\" must be a list of vehicles; using built-in designs");
    return;
  }
  if (expected && it->size() != expected)
    Warn(std::string(kRecordFile) + ": \"" + list + "\" has " + std::to_string(it->size()) +
         " vehicles, not " + std::to_string(expected) + "; the others get the built-in design");
  if (!expected) out.assign(it->size(), VehicleDesign{});
  for (size_t i = 0; i < it->size() && i < out.size(); ++i) {
    const json& entry = (*it)[i];
    const std::string where =
        std::string(kRecordFile) + ": " + list + "[" + std::to_string(i) + "]";
    if (!entry.is_object() || !entry.contains("design")) {
      Warn(where + " has no \"design\"; using the built-in design");
      continue;
    }
    if (entry.contains("name") && entry["name"].is_string())
      out[i].name = entry["name"].get<std::string>();
    // The fields are parsed over the defaults already in out[i], and each returned reason becomes
    // its own warning.
    for (const auto& why : ParseVehicleDesignFields(entry["design"].dump(), out[i]))
      Warn(where + ".design: " + why + "; the built-in value stands");
  }
}

Designs Parse(const Asset& file) {
  Designs designs;
  if (!file) {
    Warn("vehicle designs: " + file.error + "; using built-in designs");
    return designs;
  }
  // With exceptions turned off, malformed text comes back as a discarded value, tested below.
  json root = json::parse(file.Text(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    Warn(std::string(kRecordFile) + " is not a JSON object; using built-in designs");
    return designs;
  }
  ReadList(root, "vehicles", kCatalogueSize, designs.catalogue);
  ReadList(root, "computer", 0, designs.computer);
  return designs;
}

// Parsed once per content of the file (or per failure), so a changed or stand-in file is seen
// and a broken one warns once.
VehicleDesign DesignAt(bool computer, int index) {
  static std::mutex mutex;
  static std::string seen;
  static bool read = false;
  static Designs designs;
  // Held through the read, the parse and the copy of the result, since another thread could
  // otherwise replace the lists while one is being copied.
  std::lock_guard lock(mutex);
  Asset file = ReadAsset(kRecordFile);
  // The leading control byte keeps an error message from matching file text, so a change between
  // failure and content triggers a new parse.
  std::string key = file ? std::string(file.Text()) : "\x01" + file.error;
  if (!read || key != seen) {
    designs = Parse(file);
    seen = std::move(key);
    read = true;
  }
  const auto& list = computer ? designs.computer : designs.catalogue;
  const int n = static_cast<int>(list.size());
  // Wraps any index into the list, negative ones included: with 30 designs, 30 gives 0 and -1
  // gives 29. The list must not be empty, or the remainder would divide by zero.
  return list[static_cast<size_t>(((index % n) + n) % n)];
}

}  // namespace

VehicleDesign CatalogueDesign(int index) { return DesignAt(false, index); }
VehicleDesign ComputerDesign(int index) { return DesignAt(true, index); }

}  // namespace tethered
