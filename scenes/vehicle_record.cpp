/*
 * Reads the garage's vehicles and the computer vehicles from a data file, over built-in defaults.
 * ReadVehicleRecord first fills a record with usable entries, then ReadList lays the file's names,
 * prices, looks and designs over them entry by entry, so a refused value leaves what was there.
 * Scalar fields fall back one at a time, whereas an engine curve or a wheel list is taken whole or
 * not at all. Design names are copied from the entries once those are settled, and the collected
 * faults are reported last.
 */
#include "scenes/vehicle_record.h"

#include <algorithm>

#include "shell/game_enum.h"

namespace tethered::scenes {

namespace {

constexpr int64_t kMaxPrice = 999999;  // six digits fit the buy button
constexpr size_t kMaxNameLength = 40;
constexpr size_t kMaxEnginePoints = 32;
constexpr size_t kMaxWheels = 8;

// Stand-ins for a refused field: a price that still has to be earned, a plain name.
int BuiltInPrice(int i) { return i < 2 ? 0 : 200 * (i - 1) * (i - 1); }

// A pointer to member lets one loop read all the plain floats: the row names the key, the member
// it fills and the range allowed in the file.
struct FloatField {
  const char* key;
  float VehicleDesign::*field;
  double lo, hi;
};
// A new row here is enough to have a float read, range-checked and recognised, since
// ReadVehicleDesign uses the table both for reading and for its list of known keys.
constexpr FloatField kDesignFloats[] = {
    {"mass", &VehicleDesign::mass, 50, 50000},
    {"wheelBase", &VehicleDesign::wheelBase, 0.3, 20},
    {"trackWidth", &VehicleDesign::trackWidth, 0.3, 5},
    {"wheelRadius", &VehicleDesign::wheelRadius, 0.05, 3},
    {"wheelHeight", &VehicleDesign::wheelHeight, -5, 2},
    {"topSpeedKmh", &VehicleDesign::topSpeedKmh, 1, 600},
    {"reverseTopSpeedKmh", &VehicleDesign::reverseTopSpeedKmh, 0, 200},
    {"reverseForceScale", &VehicleDesign::reverseForceScale, 0, 1},
    {"brakeForce", &VehicleDesign::brakeForce, 0, 1e6},
    {"rollingResistance", &VehicleDesign::rollingResistance, 0, 1e5},
    {"dragCoefficient", &VehicleDesign::dragCoefficient, 0, 100},
    {"steerAngleLowSpeed", &VehicleDesign::steerAngleLowSpeed, 0, 80},
    {"steerAngleHighSpeed", &VehicleDesign::steerAngleHighSpeed, 0, 80},
    {"steerNarrowSpeedKmh", &VehicleDesign::steerNarrowSpeedKmh, 0, 600},
    {"steerRate", &VehicleDesign::steerRate, 0, 2000},
    {"suspensionRestLength", &VehicleDesign::suspensionRestLength, 0.01, 5},
    {"suspensionTravel", &VehicleDesign::suspensionTravel, 0, 3},
    {"suspensionStiffness", &VehicleDesign::suspensionStiffness, 0, 2000},
    {"dampingCompression", &VehicleDesign::dampingCompression, 0, 200},
    {"dampingRelaxation", &VehicleDesign::dampingRelaxation, 0, 200},
    {"maxSuspensionForce", &VehicleDesign::maxSuspensionForce, 0, 1e7},
    {"grip", &VehicleDesign::grip, 0, 50},
    {"rollInfluence", &VehicleDesign::rollInfluence, 0, 1},
};

float F(double v) { return static_cast<float>(v); }

// The curve as a whole: one bad point keeps the curve there was.
void ReadEngineCurve(const DataField& c, VehicleDesign& out) {
  constexpr const char* kKept = "using the built-in engine curve";
  if (!c.present() || !c.List(1, kMaxEnginePoints, "points", kKept)) return;
  // Points gather in a local vector, and `out` is touched only after the last one passes, so an
  // early return leaves the old curve intact.
  std::vector<EnginePoint> curve;
  for (size_t i = 0; i < c.size(); ++i) {
    const DataField p = c[i];
    if (!p.List(2, 2, "numbers ([speedKmh, force])", kKept)) return;
    auto speed = p[0].Number(0, 600, kKept);
    // Force is read only if speed was accepted, so the one test below covers both.
    auto force = speed ? p[1].Number(0, 1e6, kKept) : std::nullopt;
    if (!force) return;
    curve.push_back({F(*speed), F(*force)});
  }
  // The file may give points in any order: [[60, 2000], [0, 5000]] is stored with speed 0 first.
  // Points of equal speed end up in no guaranteed order.
  std::sort(curve.begin(), curve.end(),
            [](const EnginePoint& a, const EnginePoint& b) { return a.speedKmh < b.speedKmh; });
  out.engineCurve = std::move(curve);
}

// The wheels as a whole, like the curve.
void ReadWheels(const DataField& list, VehicleDesign& out) {
  constexpr const char* kKept = "using the wheels of the layout";
  if (!list.present() || !list.List(1, kMaxWheels, "wheels", kKept)) return;
  std::vector<WheelDesign> wheels;
  for (size_t i = 0; i < list.size(); ++i) {
    const DataField w = list[i];
    if (!w.Object(kKept)) return;
    WheelDesign ws;
    auto position = w["position"].Vector(-20, 20, kKept);
    if (!position) return;
    ws.position = *position;
    // A wheel without a radius takes the design's wheelRadius, which ReadVehicleDesign has already
    // read by the time it calls ReadWheels; with the calls swapped, the old radius would be used.
    auto radius = w["radius"].present() ? w["radius"].Number(0.05, 3, kKept)
                                        : std::optional<double>(out.wheelRadius);
    if (!radius) return;
    ws.radius = F(*radius);
    for (auto [key, field] :
         {std::pair{"steered", &WheelDesign::steered}, std::pair{"driven", &WheelDesign::driven},
          std::pair{"braked", &WheelDesign::braked}}) {
      // An absent flag keeps WheelDesign's default, but a present one of the wrong type rejects
      // the whole list.
      auto on = w[key].present() ? w[key].Bool(kKept) : std::optional<bool>(ws.*field);
      if (!on) return;
      ws.*field = *on;
    }
    w.NoteUnknown({"position", "radius", "steered", "driven", "braked"});
    wheels.push_back(ws);
  }
  out.wheels = std::move(wheels);
}

void ReadList(const DataField& list, std::vector<VehicleEntry>& out, bool priced) {
  // Stops at the shorter of the two: surplus file entries are ignored, and slots beyond the file's
  // end keep the defaults they came with.
  for (size_t i = 0; i < list.size() && i < out.size(); ++i) {
    const DataField v = list[i];
    VehicleEntry& entry = out[i];
    if (!v.Object("using its built-in name, look and design")) continue;
    const DataField name = v["name"], price = v["price"];
    if (!name.present()) name.Fail("is missing", "\"" + entry.name + "\"");
    entry.name = name.StringOr(1, kMaxNameLength, entry.name);
    if (priced) {
      if (!price.present()) price.Fail("is missing", std::to_string(entry.price));
      entry.price = static_cast<int>(price.IntegerOr(0, kMaxPrice, entry.price));
    }
    ReadVehicleLook(v["look"], entry.look);
    ReadVehicleDesign(v["design"], entry.design);
    if (priced)
      v.NoteUnknown({"name", "price", "look", "design"});
    else
      v.NoteUnknown({"name", "look", "design"});
  }
}

}  // namespace

const VehicleEntry& VehicleRecord::Computer(int j) const {
  const int n = static_cast<int>(computer.size());
  // Wraps negative indexes too: with 3 vehicles, 4 gives 1 and -1 gives (-1 + 3) % 3 = 2. The list
  // must not be empty; ReadVehicleRecord puts at least one vehicle in it.
  return computer[static_cast<size_t>(((j % n) + n) % n)];
}

void ReadVehicleLook(const DataField& look, VehicleLook& out) {
  if (!look.Object("using the built-in look")) return;
  if (const DataField style = look["style"]; style.present()) {
    const std::string name = style.IsString() ? style.String().value_or("") : "";
    // The IsString test here refuses a value of another kind, whatever ParseVehicleStyle returns
    // for the fallback name.
    if (auto named = ParseVehicleStyle(name); named && style.IsString()) {
      out.style = *named;
    } else {
      std::string got = style.KindName();
      if (style.IsString()) got = '"' + name + '"';
      style.Fail("must be the name of a vehicle style (Sedan, Pickup, Police, ...), got " + got,
                 std::string(VehicleStyleName(out.style)));
    }
  }
  // Each loop passes the current value as the fallback, so a look may override a few fields and
  // keep the rest.
  for (auto [key, field] :
       {std::pair{"paint", &VehicleLook::paint}, std::pair{"trim", &VehicleLook::trim},
        std::pair{"stripe", &VehicleLook::stripe}, std::pair{"rim", &VehicleLook::rim}})
    out.*field = look[key].ColorOr(out.*field);
  for (auto [key, field] :
       {std::pair{"scale", &VehicleLook::scale}, std::pair{"wheelScale", &VehicleLook::wheelScale}})
    out.*field = F(look[key].NumberOr(0.25, 4, out.*field));
  for (auto [key, field] : {std::pair{"spoiler", &VehicleLook::spoiler},
                            std::pair{"emergencyLights", &VehicleLook::emergencyLights}})
    out.*field = look[key].BoolOr(out.*field);
  look.NoteUnknown({"style", "paint", "trim", "stripe", "rim", "scale", "wheelScale", "spoiler",
                    "emergencyLights"});
}

void ReadVehicleDesign(const DataField& design, VehicleDesign& out) {
  if (!design.Object("using the built-in design")) return;
  for (const FloatField& f : kDesignFloats)
    out.*f.field = F(design[f.key].NumberOr(f.lo, f.hi, out.*f.field));
  out.frontWheelDrive = design["frontWheelDrive"].BoolOr(out.frontWheelDrive);
  out.size = design["size"].VectorOr(-100, 100, out.size);
  out.centerOfMass = design["centerOfMass"].VectorOr(-100, 100, out.centerOfMass);
  ReadEngineCurve(design["engineCurve"], out);
  ReadWheels(design["wheels"], out);
  std::vector<std::string_view> known = {"frontWheelDrive", "size", "centerOfMass", "engineCurve",
                                         "wheels"};
  for (const FloatField& f : kDesignFloats) known.push_back(f.key);
  design.NoteUnknown(known);
}

VehicleRecord ReadVehicleRecord(Log& log) {
  return ReadVehicleRecord(DataFile::Read(kVehicleRecordFile), log);
}

VehicleRecord ReadVehicleRecord(const DataFile& file, Log& log) {
  VehicleRecord record;
  record.garage.resize(kVehicleCount);
  for (int i = 0; i < kVehicleCount; ++i) {
    // Names count from 1 and indexes from 0. BuiltInPrice makes the first two vehicles cost 0, the
    // third 200 and the fourth 200 * 2 * 2 = 800.
    record.garage[static_cast<size_t>(i)].name = "Vehicle " + std::to_string(i + 1);
    record.garage[static_cast<size_t>(i)].price = BuiltInPrice(i);
  }
  record.computer.resize(1);
  record.computer[0].name = "Computer 1";

  const DataField root = file.Root();
  if (file.parsed() && root.Object("using the built-in vehicles")) {
    const DataField garage = root["vehicles"];
    const std::string count = std::to_string(kVehicleCount);
    // The upper limit is SIZE_MAX so that a wrong count does not refuse the list: the mismatch is
    // reported, and the entries that fit are still read.
    if (garage.List(1, SIZE_MAX, "vehicles", "using the built-in vehicles") &&
        garage.size() != static_cast<size_t>(kVehicleCount))
      garage.Fail("must list " + count + " vehicles, got " + std::to_string(garage.size()),
                  garage.size() < static_cast<size_t>(kVehicleCount)
                      ? "built-in vehicles for the rest"
                      : "the first " + count);
    ReadList(garage, record.garage, true);

    const DataField computer = root["computer"];
    if (computer.List(1, 64, "vehicles", "using one built-in vehicle")) {
      // The file decides how many computer vehicles there are, so the single default gives way to
      // fresh entries, each named before ReadList needs a fallback.
      record.computer.assign(computer.size(), VehicleEntry{});
      for (size_t j = 0; j < record.computer.size(); ++j)
        record.computer[j].name = "Computer " + std::to_string(j + 1);
      ReadList(computer, record.computer, false);
    }
    root.NoteUnknown({"vehicles", "computer"});
  }
  // Runs after both lists are read, so each design carries its entry's final name, built-in or
  // from the file.
  for (VehicleEntry& v : record.garage) v.design.name = v.name;
  for (VehicleEntry& v : record.computer) v.design.name = v.name;
  file.ReportTo(log);
  return record;
}

}  // namespace tethered::scenes
