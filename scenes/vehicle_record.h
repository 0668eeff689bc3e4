#pragma once
// The vehicle record, assets/data/vehicles.json: one entry per vehicle with its name, price, model
// look and driving design, for the garage's vehicles and the computer's. It is read here and only
// here; the engine takes each look and design as a value (BuildVehicleModel, SetupVehicleBody).
#include <string>
#include <vector>

#include "platform/data_file.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/vehicle.h"

namespace tethered::scenes {

inline constexpr const char* kVehicleRecordFile = "data/vehicles.json";

struct VehicleEntry {
  std::string name;
  int price = 0;  // coins; garage vehicles only
  VehicleLook look;
  VehicleDesign design;
};

struct VehicleRecord {
  std::vector<VehicleEntry> garage;    // kVehicleCount entries, index = garage vehicle index
  std::vector<VehicleEntry> computer;  // the computer drivers' vehicles; at least one

  // Computer vehicle j; an index past the last wraps round.
  const VehicleEntry& Computer(int j) const;
};

// Reads the record once. A missing or unreadable file, or a refused field (a value out of range,
// a wrong type, an unknown style), warns on `log` naming the file and the field, and the built-in
// value stands, so the garage and the levels work whatever the file holds.
VehicleRecord ReadVehicleRecord(Log& log);
// The same from a file already parsed; its faults and notes go to `log`.
VehicleRecord ReadVehicleRecord(const DataFile& file, Log& log);

// One look and one design from their fields; what is absent or refused keeps `out`'s value.
void ReadVehicleLook(const DataField& look, VehicleLook& out);
void ReadVehicleDesign(const DataField& design, VehicleDesign& out);

}  // namespace tethered::scenes
