// The looks of the vehicle record, data/vehicles.json (one record per vehicle: its name, price,
// look and driving design; the garage, the renderer and the vehicle package each read their part).
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace tethered {

namespace {

using nlohmann::json;

constexpr const char* kRecordFile = "data/vehicles.json";
// The catalogue keeps this length whatever the file holds, so it must be raised when vehicles are
// added to the record.
constexpr int kCatalogueSize = 30;

// Looks can be read with no engine running, in which case the warning goes to stderr.
void Warn(const std::string& text) {
  if (Engine::HasCurrent())
    Engine::Current().log().Warning(text);
  else
    std::fprintf(stderr, "tethered: warning: %s\n", text.c_str());
}

// Collects the channels in a local array and writes `out` after the last one has passed, so a
// refused colour leaves the old one whole. Three numbers give an opaque colour, since alpha starts
// at 1.
bool ReadColor(const json& j, Color& out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    const double v = j[i].get<double>();
    if (!std::isfinite(v) || v < 0 || v > 1) return false;
    c[i] = static_cast<float>(v);
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

// Both lists start filled with default looks and so are never empty, even when the file fails to
// load. LookAt relies on this when it divides by the list's length.
struct Looks {
  std::vector<VehicleLook> catalogue = std::vector<VehicleLook>(kCatalogueSize);
  std::vector<VehicleLook> computer = std::vector<VehicleLook>(1);
};

// One list of the record file; every entry's "look", fields refused one by one.
void ReadList(const json& root, const char* list, size_t expected, std::vector<VehicleLook>& out) {
  auto it = root.find(list);
  if (it == root.end() || !it->is_array() || it->empty()) {
    Warn(std::string(kRecordFile) + ": \"" + list +
         "\" must be a list of vehicles; using built-in looks");
    return;
  }
  // With 28 entries, the looks at 28 and 29 stay at their defaults; with 32, the loop below stops
  // at 30 and the last two are ignored.
  if (expected && it->size() != expected)
    Warn(std::string(kRecordFile) + ": \"" + list + "\" has " + std::to_string(it->size()) +
         " vehicles, not " + std::to_string(expected) + "; the others get built-in looks");
  // An expected count of 0 means any length will do, so the list takes the file's own length,
  // which is at least 1 after the check above.
  if (!expected) out.assign(it->size(), VehicleLook{});
  for (size_t i = 0; i < it->size() && i < out.size(); ++i) {
    const json& entry = (*it)[i];
    const std::string where =
        std::string(kRecordFile) + ": " + list + "[" + std::to_string(i) + "]";
    if (!entry.is_object() || !entry.contains("look")) {
      Warn(where + " has no \"look\"; using the built-in look");
      continue;
    }
    // The entry is turned back into text because ParseVehicleLook takes text. It changes only the
    // fields it accepts, so one bad field costs neither the others nor the next vehicle.
    for (const auto& why : ParseVehicleLook(entry["look"].dump(), out[i]))
      Warn(where + ".look: " + why + "; the built-in value stands");
  }
}

Looks Parse(const Asset& file) {
  Looks looks;
  if (!file) {
    Warn("vehicle looks: " + file.error + "; using built-in looks");
    return looks;
  }
  // The last argument turns exceptions off; broken JSON gives a discarded value, tested below.
  json root = json::parse(file.Text(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    Warn(std::string(kRecordFile) + " is not a JSON object; using built-in looks");
    return looks;
  }
  ReadList(root, "vehicles", kCatalogueSize, looks.catalogue);
  ReadList(root, "computer", 0, looks.computer);
  return looks;
}

// Parsed once per content of the file (or per failure), so a changed or stand-in file is seen
// and a broken one warns once.
VehicleLook LookAt(bool computer, int index) {
  static std::mutex mutex;
  static std::string seen;
  // Tells "nothing parsed yet" from an empty key: without it, an empty file would match the
  // initial `seen` and never be parsed or warned about.
  static bool read = false;
  static Looks looks;
  // Held until the look has been copied out, so another thread cannot replace the lists in the
  // middle of a read.
  std::lock_guard lock(mutex);
  Asset file = ReadAsset(kRecordFile);
  // The leading byte keeps an error message from being taken for file content with the same words.
  std::string key = file ? std::string(file.Text()) : "\x01" + file.error;
  if (!read || key != seen) {
    looks = Parse(file);
    seen = std::move(key);
    read = true;
  }
  const auto& list = computer ? looks.computer : looks.catalogue;
  const int n = static_cast<int>(list.size());
  // Wraps in both directions. With 30 looks, index 30 gives 0, and -1 gives -1 % 30 = -1, then 29;
  // the added n is needed because % keeps the sign of a negative index.
  return list[static_cast<size_t>(((index % n) + n) % n)];
}

}  // namespace

// Updates `out` in place and returns one reason for each refused field. Missing or refused fields
// keep the value the caller put there, and unknown keys are ignored. Text that is not an object
// changes nothing.
std::vector<std::string> ParseVehicleLook(std::string_view text, VehicleLook& out) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return {"the look is not a JSON object"};
  std::vector<std::string> refused;
  if (auto it = j.find("style"); it != j.end()) {
    auto style = it->is_string() ? ParseVehicleStyle(it->get<std::string>()) : std::nullopt;
    if (style)
      out.style = *style;
    else
      refused.push_back("\"style\" must be the name of a vehicle style");
  }
  for (auto [key, field] :
       {std::pair{"paint", &VehicleLook::paint}, std::pair{"trim", &VehicleLook::trim},
        std::pair{"stripe", &VehicleLook::stripe}, std::pair{"rim", &VehicleLook::rim}}) {
    auto it = j.find(key);
    if (it == j.end()) continue;
    if (!ReadColor(*it, out.*field))
      refused.push_back(std::string("\"") + key +
                        "\" must be [r, g, b] or [r, g, b, a] from 0 to 1");
  }
  for (auto [key, field] : {std::pair{"scale", &VehicleLook::scale},
                            std::pair{"wheelScale", &VehicleLook::wheelScale}}) {
    auto it = j.find(key);
    if (it == j.end()) continue;
    // A value that is not a number becomes -1, which fails the range test and so shares its
    // message.
    const double v = it->is_number() ? it->get<double>() : -1;
    if (!std::isfinite(v) || v < 0.25 || v > 4)
      refused.push_back(std::string("\"") + key + "\" must be a number from 0.25 to 4");
    else
      out.*field = static_cast<float>(v);
  }
  for (auto [key, field] : {std::pair{"spoiler", &VehicleLook::spoiler},
                            std::pair{"emergencyLights", &VehicleLook::emergencyLights}}) {
    auto it = j.find(key);
    if (it == j.end()) continue;
    if (!it->is_boolean())
      refused.push_back(std::string("\"") + key + "\" must be true or false");
    else
      out.*field = it->get<bool>();
  }
  return refused;
}

VehicleLook CatalogueLook(int index) { return LookAt(false, index); }
VehicleLook ComputerLook(int index) { return LookAt(true, index); }

}  // namespace tethered
