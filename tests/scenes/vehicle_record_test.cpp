// The vehicle record: the shipped file's names, looks and designs, each field's reader, and files
// that are broken in every way a reader must survive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/assets.h"
#include "platform/physics.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/catalogue.h"
#include "scenes/vehicle_record.h"

namespace tethered::scenes {
namespace {

namespace fs = std::filesystem;

// The style table is checked from the garage side: a vehicle whose name is not in it may have any
// style. Taxi and Police are also checked the other way round, so those two styles cannot turn up
// under another name.
TEST(VehicleRecord, ModelsFitTheirNames) {
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  const VehicleRecord record = ReadVehicleRecord(e.Get<Log>());
  const VehicleCatalogue cat = CatalogueOf(record);
  ASSERT_EQ(cat.names.size(), 30u);
  EXPECT_EQ(cat.names[0], "Jcura ");  // the trailing space is the name's own
  const std::map<std::string, VehicleStyle> named = {
      {"Taxi Cab", VehicleStyle::Taxi},         {"Police Car", VehicleStyle::Police},
      {"Lifesaver", VehicleStyle::Ambulance},   {"Jasey Rerguson", VehicleStyle::Tractor},
      {"Luxury lane", VehicleStyle::Limousine}, {"Samborginee", VehicleStyle::Sports}};
  for (int i = 0; i < 30; ++i) {
    // Adds the vehicle's name to any failure below, since the expectations in this loop do not
    // print it themselves.
    SCOPED_TRACE(cat.names[i]);
    const VehicleLook look = record.garage[i].look;
    if (auto it = named.find(cat.names[i]); it != named.end()) {
      EXPECT_EQ(look.style, it->second);
    }
    // The lights go on the vehicles named for them, and only there.
    const bool emergency = cat.names[i] == "Police Car" || cat.names[i] == "Lifesaver";
    // Comparing two bools tests both directions at once: lights missing from a named vehicle fail,
    // and so do lights on any other.
    EXPECT_EQ(look.emergencyLights, emergency);
    // Taxi and police looks are not handed to vehicles of other names.
    if (look.style == VehicleStyle::Taxi) {
      EXPECT_EQ(cat.names[i], "Taxi Cab");
    }
    if (look.style == VehicleStyle::Police) {
      EXPECT_EQ(cat.names[i], "Police Car");
    }
  }
  // A refused field falls back with a warning, so a count of zero shows that the shipped file's
  // own values were tested, not built-ins.
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Warning), 0);
}

// Every vehicle must work at either end of a chain tuned for pulls of about 3000-3800 N, and a
// dearer vehicle is never slower, weaker or less grippy than a cheaper one.
TEST(VehicleRecord, DesignsStayInTheChainsBandAndDearerIsBetter) {
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  const VehicleRecord record = ReadVehicleRecord(e.Get<Log>());
  const VehicleCatalogue cat = CatalogueOf(record);
  // The force limits leave 100 N of slack on each side of the chain's 3000-3800 N, measured at
  // standstill. These are EXPECTs, so one bad design reports each broken limit and the loops go
  // on.
  auto inBand = [](const VehicleDesign& d) {
    EXPECT_GE(d.mass, 900);
    EXPECT_LE(d.mass, 2500);
    EXPECT_GE(d.EngineForceAt(0), 2900);
    EXPECT_LE(d.EngineForceAt(0), 3900);
    EXPECT_GE(d.ReachableTopSpeedKmh(), 60);
  };
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    inBand(record.garage[i].design);
    for (int j = 0; j < 30; ++j) {
      // Each pair comes up twice, once in each order, and only the order with j strictly dearer is
      // compared. Equal prices, including a vehicle against itself, set no ranking.
      if (cat.prices[j] <= cat.prices[i]) continue;
      const VehicleDesign a = record.garage[i].design, b = record.garage[j].design;
      EXPECT_GE(b.ReachableTopSpeedKmh(), a.ReachableTopSpeedKmh()) << j;
      EXPECT_GE(b.EngineForceAt(0), a.EngineForceAt(0)) << j;
      EXPECT_GE(b.grip, a.grip) << j;
    }
  }
  ASSERT_GE(static_cast<int>(record.computer.size()), 3);
  std::vector<std::string> names;
  for (int j = 0; j < static_cast<int>(record.computer.size()); ++j) {
    SCOPED_TRACE(j);
    inBand(record.Computer(j).design);
    names.push_back(record.Computer(j).name);
  }
  // std::unique drops only adjacent repeats, so the names must be sorted first: A, B, A would
  // otherwise pass as three different names.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Warning), 0);
}

// ---------------------------------------------------------------- one design's fields

VehicleDesign DesignFrom(const std::string& json, DataFile* read = nullptr) {
  // Starts from a default design, so whatever the JSON leaves out or gets wrong shows up as the
  // built-in value.
  VehicleDesign d;
  d.name = "kept";
  const DataFile file = DataFile::Parse(json, "test.json");
  ReadVehicleDesign(file.Root(), d);
  // Copied only after the read, because the faults and notes the tests look at come from reading
  // the fields, not just from parsing the text.
  if (read) *read = file;
  return d;
}

TEST(VehicleDesignFields, AreReadAndTheRestKeepTheirDefaults) {
  DataFile file;
  // The curve is listed fastest point first on purpose, to show that the reader sorts it. The
  // second wheel gives only a position, so its steering and radius must come from defaults.
  const VehicleDesign d = DesignFrom(R"({"mass": 2400, "size": [2.2, 1.8, 6],
      "engineCurve": [[80, 2000], [0, 6000]], "frontWheelDrive": true,
      "wheels": [{"position": [0, -0.5, 2], "steered": true}, {"position": [0, -0.5, -2]}]})",
                                     &file);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list of faults.
  EXPECT_TRUE(file.ok()) << file.Faults().front();
  EXPECT_TRUE(file.Notes().empty());
  EXPECT_EQ(d.mass, 2400);
  EXPECT_EQ(d.size, (Vec3{2.2f, 1.8f, 6}));
  EXPECT_TRUE(d.frontWheelDrive);
  // Compared with a fresh design rather than a literal, so changing the default does not break
  // this test.
  EXPECT_EQ(d.topSpeedKmh, VehicleDesign{}.topSpeedKmh);
  ASSERT_EQ(d.engineCurve.size(), 2u);
  EXPECT_EQ(d.engineCurve[0].speedKmh, 0);  // sorted by speed
  // 40 km/h lies halfway between 0 (6000 N) and 80 (2000 N), so linear interpolation gives 6000 -
  // 0.5 * 4000 = 4000.
  EXPECT_EQ(d.EngineForceAt(40), 4000);
  ASSERT_EQ(d.Wheels().size(), 2u);
  EXPECT_TRUE(d.Wheels()[0].steered);
  EXPECT_FALSE(d.Wheels()[1].steered);
  EXPECT_EQ(d.Wheels()[1].radius, d.wheelRadius);
}

// One case: a design with a good grip of 3 and exactly one bad field beside it.
struct BadField {
  const char* json;
  const char* says;  // the whole message, or its start
};

class BadDesignField : public ::testing::TestWithParam<BadField> {};

// A refused field is said once, naming the file and the field, and its value stays the built-in.
TEST_P(BadDesignField, IsRefusedAloneAndTheBuiltInStands) {
  DataFile file;
  const VehicleDesign d = DesignFrom(GetParam().json, &file);
  // Must stop the test on failure, since the next line indexes the first fault.
  ASSERT_EQ(file.Faults().size(), 1u);
  // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
  // test.
  EXPECT_EQ(file.Faults()[0].rfind(GetParam().says, 0), 0u) << file.Faults()[0];
  const VehicleDesign built;
  EXPECT_EQ(d.mass, built.mass);
  EXPECT_EQ(d.size, built.size);
  EXPECT_EQ(d.engineCurve.size(), built.engineCurve.size());
  // One bad wheel discards the whole list, not just that entry. The engine curve is treated the
  // same way, which is why its size is compared with the built-in one.
  EXPECT_TRUE(d.wheels.empty());
  EXPECT_EQ(d.frontWheelDrive, built.frontWheelDrive);
  EXPECT_EQ(d.grip, 3);  // the good field beside it is taken
}

// The message tells a wrong kind (\"got a string\") from a wrong value (\"got -3\"). For a curve
// point, \"got 1\" is the count of numbers found, not a value. A wheel with a valid radius is
// still refused without its position, and 1 does not pass for true.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDesignField,
    ::testing::Values(
        BadField{R"({"grip": 3, "mass": "heavy"})",
                 "test.json: mass: must be a number from 50 to 50000, got a string; using 1200"},
        BadField{R"({"grip": 3, "mass": -3})",
                 "test.json: mass: must be a number from 50 to 50000, got -3; using 1200"},
        BadField{R"({"grip": 3, "size": [1, 2]})",
                 "test.json: size: must be [x, y, z], each from -100 to 100, got [1,2]; using "
                 "[1.8, 1.1, 4.2]"},
        BadField{R"({"grip": 3, "engineCurve": [[0]]})",
                 "test.json: engineCurve[0]: must be a list of 2 numbers ([speedKmh, force]), "
                 "got 1; using the built-in engine curve"},
        BadField{R"({"grip": 3, "wheels": [{"radius": 0.3}]})",
                 "test.json: wheels[0].position: is missing; using the wheels of the layout"},
        BadField{R"({"grip": 3, "frontWheelDrive": 1})",
                 "test.json: frontWheelDrive: must be true or false, got a number; using false"}));

// A misspelt field is a note rather than a fault, so ok() stays true. The \"_why\" entry produces
// neither.
TEST(VehicleDesignFields, UnknownFieldsAreNotedAndNotesPassSilently) {
  DataFile file;
  DesignFrom(R"({"mas": 2000, "_why": "a note"})", &file);
  EXPECT_TRUE(file.ok());
  ASSERT_EQ(file.Notes().size(), 1u);
  EXPECT_EQ(file.Notes()[0], "test.json: mas: unknown field, ignored");
}

// ---------------------------------------------------------------- broken record files

class BrokenRecord : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side out of each other's folder, and
  // remove_all clears what an earlier run may have left. The data folder must exist before Write,
  // because ofstream creates no directories.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tethered-record-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    saved = SetAssetSource(AssetFolder(dir, AssetFolder(AssetDir())));
    e.Get<Log>().SetEcho(false);
    // Read straight from the real asset folder into memory. Tests edit this copy and write it to
    // the scratch folder, so the shipped file is never changed.
    std::ifstream in(AssetDir() / "data/vehicles.json");
    shipped = nlohmann::json::parse(in);
  }
  // The asset source outlives the test, so the old one must go back or later tests would read from
  // here. It is restored before the folder is deleted, so the active source does not point at a
  // missing folder.
  void TearDown() override {
    SetAssetSource(std::move(saved));
    fs::remove_all(dir);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // record is read.
  void Write(const std::string& text) { std::ofstream(dir / "data/vehicles.json") << text; }
  void Write(const nlohmann::json& j) { Write(j.dump()); }
  // Searches the log of this fixture's own engine. Each test gets a new fixture, so messages from
  // another test cannot satisfy it.
  bool Warned(const std::string& fragment) { return e.Get<Log>().Contains(fragment); }

  fs::path dir;
  std::unique_ptr<AssetSource> saved;
  RuntimeEngine e;
  nlohmann::json shipped;
};

// The path exists but cannot be read as a file, a different failure from absent or malformed text.
TEST_F(BrokenRecord, DirectoryInPlaceOfTheFileGivesBuiltInsAndWarnings) {
  fs::create_directories(dir / "data/vehicles.json");
  VehicleCatalogue cat;
  VehicleRecord record;
  // The record is declared outside the macro because a variable declared inside it would be gone
  // afterwards.
  ASSERT_NO_THROW(record = ReadVehicleRecord(e.Get<Log>()));
  cat = CatalogueOf(record);
  ASSERT_EQ(cat.names.size(), 30u);
  ASSERT_EQ(cat.prices.size(), 30u);
  EXPECT_EQ(cat.prices[0], 0);
  for (int i = 2; i < 30; ++i) EXPECT_GT(cat.prices[i], 0) << i;  // never handed out free
  EXPECT_EQ(cat.power.size(), 30u);
  EXPECT_TRUE(Warned("data/vehicles.json"));
  EXPECT_TRUE(Warned("is a directory"));
  EXPECT_EQ(record.garage[3].design.mass, VehicleDesign{}.mass);
  EXPECT_EQ(record.garage[3].look.style, VehicleLook{}.style);
  EXPECT_GE(static_cast<int>(record.computer.size()), 1);
}

// 4294967296 is 2 to the 32nd, which becomes 0 when cut to 32 bits and would make the vehicle
// free. Likewise 12.5 must not be quietly cut to 12.
TEST_F(BrokenRecord, PriceOutOfRangeIsRefusedNotNarrowed) {
  shipped["vehicles"][2]["price"] = 4294967296LL;
  shipped["vehicles"][3]["price"] = -5;
  shipped["vehicles"][4]["price"] = 12.5;
  shipped["vehicles"][5]["price"] = "cheap";
  Write(shipped);
  const VehicleRecord record = ReadVehicleRecord(e.Get<Log>());
  const VehicleCatalogue cat = CatalogueOf(record);
  for (int i : {2, 3, 4, 5}) {
    SCOPED_TRACE(i);
    EXPECT_GT(cat.prices[i], 0);
    EXPECT_TRUE(Warned("vehicles[" + std::to_string(i) + "].price"));
  }
  EXPECT_EQ(cat.prices[6], shipped["vehicles"][6]["price"].get<int>());  // the rest stands
  EXPECT_EQ(cat.names[2], shipped["vehicles"][2]["name"].get<std::string>());
}

TEST_F(BrokenRecord, BadFieldsAreRefusedOneByOneNamingFileAndField) {
  shipped["vehicles"][7]["name"] = 42;
  shipped["vehicles"][8]["design"]["mass"] = 1e9;
  shipped["vehicles"][8]["design"]["grip"] = "sticky";
  shipped["vehicles"][9]["look"]["style"] = "hovercraft";
  // The braces become the JSON list [2, 0, 0]: the right shape, but with a red value that is
  // refused, so the whole paint falls back.
  shipped["vehicles"][9]["look"]["paint"] = {2, 0, 0};
  shipped["computer"][0]["design"]["topSpeedKmh"] = -10;
  Write(shipped);
  const VehicleRecord record = ReadVehicleRecord(e.Get<Log>());
  const VehicleCatalogue cat = CatalogueOf(record);
  // Field paths count from 0 and fallback names from 1, so vehicles[7] becomes \"Vehicle 8\".
  EXPECT_EQ(cat.names[7], "Vehicle 8");
  EXPECT_TRUE(
      Warned("data/vehicles.json: vehicles[7].name: must be a string of 1 to 40 characters, "
             "got a number; using \"Vehicle 8\""));

  const VehicleDesign d = record.garage[8].design;
  EXPECT_EQ(d.mass, VehicleDesign{}.mass);
  EXPECT_EQ(d.grip, VehicleDesign{}.grip);
  // Fields that were fine are kept.
  EXPECT_EQ(d.topSpeedKmh, shipped["vehicles"][8]["design"]["topSpeedKmh"].get<float>());
  EXPECT_TRUE(
      Warned("data/vehicles.json: vehicles[8].design.mass: must be a number from 50 to "
             "50000, got 1000000000; using 1200"));
  EXPECT_TRUE(Warned("data/vehicles.json: vehicles[8].design.grip: must be a number"));

  const VehicleLook look = record.garage[9].look;
  EXPECT_EQ(look.style, VehicleLook{}.style);
  EXPECT_EQ(look.paint.r, VehicleLook{}.paint.r);
  EXPECT_TRUE(
      Warned("data/vehicles.json: vehicles[9].look.style: must be the name of a vehicle style"));
  EXPECT_TRUE(
      Warned("data/vehicles.json: vehicles[9].look.paint: must be [r, g, b] or [r, g, b, a]"));

  EXPECT_EQ(record.Computer(0).design.topSpeedKmh, VehicleDesign{}.topSpeedKmh);
  EXPECT_TRUE(
      Warned("data/vehicles.json: computer[0].design.topSpeedKmh: must be a number from 1 to "
             "600, got -10"));
}

struct ShapeCase {
  const char* name;
  const char* text;
  const char* says;
};

// Takes only the parameter interface, because BrokenRecord already derives from ::testing::Test
// and TestWithParam would bring in a second copy of that base.
class BrokenShape : public BrokenRecord, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(BrokenShape, FallsBackAndKeepsTheGarageWhole) {
  // The explicit std::string picks the text overload; a bare const char* converts to json as well
  // and the call would be ambiguous.
  Write(std::string(GetParam().text));
  VehicleCatalogue cat;
  VehicleRecord record;
  ASSERT_NO_THROW(record = ReadVehicleRecord(e.Get<Log>()));
  cat = CatalogueOf(record);
  EXPECT_EQ(cat.names.size(), 30u);
  EXPECT_EQ(cat.prices.size(), 30u);
  EXPECT_EQ(cat.speed.size(), 30u);
  EXPECT_TRUE(Warned(GetParam().says));
  EXPECT_NO_THROW(record.garage[29].look);
  // Index 5 may lie past the end of the fallback list, which is only required to hold one
  // opponent, so asking for it must still not throw.
  EXPECT_NO_THROW(record.Computer(5).design);
}

// The cases go from unparsable text, through a wrong top-level type and a missing list, to a valid
// list that is too short. The closing lambda makes each case's name part of the test name, so
// names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenShape,
    ::testing::Values(ShapeCase{"Empty", "", "data/vehicles.json: is not valid JSON"},
                      ShapeCase{"Truncated", "{\"vehicles\": [{\"name\": \"x\"",
                                "data/vehicles.json: is not valid JSON"},
                      ShapeCase{"List", "[1, 2, 3]",
                                "data/vehicles.json: must be an object, got a list"},
                      ShapeCase{"NoVehicles", "{\"cars\": []}", "vehicles: is missing"},
                      ShapeCase{"TooFew", "{\"vehicles\": [{\"name\": \"Only\", \"price\": 0}]}",
                                "vehicles: must list 30 vehicles, got 1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tethered::scenes
