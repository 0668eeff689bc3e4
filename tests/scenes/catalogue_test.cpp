// The vehicle record: the shipped file's names, looks and designs, figures that say what the
// vehicles do, and files that are broken in every way a reader must survive.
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

namespace tethered::scenes {
namespace {

namespace fs = std::filesystem;

TEST(VehicleRecord, ModelsFitTheirNames) {
  RuntimeEngine e;
  e.log().SetEcho(false);
  VehicleCatalogue cat = LoadVehicleCatalogue(e);
  ASSERT_EQ(cat.names.size(), 30u);
  EXPECT_EQ(cat.names[0], "Jcura ");  // the trailing space is the name's own
  const std::map<std::string, VehicleStyle> named = {
      {"Taxi Cab", VehicleStyle::Taxi},         {"Police Car", VehicleStyle::Police},
      {"Lifesaver", VehicleStyle::Ambulance},   {"Jasey Rerguson", VehicleStyle::Tractor},
      {"Luxury lane", VehicleStyle::Limousine}, {"Samborginee", VehicleStyle::Sports}};
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(cat.names[i]);
    const VehicleLook look = PlayerVehicleLook(i);
    if (auto it = named.find(cat.names[i]); it != named.end()) {
      EXPECT_EQ(look.style, it->second);
    }
    // The lights go on the vehicles named for them, and only there.
    const bool emergency = cat.names[i] == "Police Car" || cat.names[i] == "Lifesaver";
    EXPECT_EQ(look.emergencyLights, emergency);
    // Taxi and police looks are not handed to vehicles of other names.
    if (look.style == VehicleStyle::Taxi) {
      EXPECT_EQ(cat.names[i], "Taxi Cab");
    }
    if (look.style == VehicleStyle::Police) {
      EXPECT_EQ(cat.names[i], "Police Car");
    }
  }
  EXPECT_EQ(e.log().Count(LogLevel::Warning), 0);
}

// Every vehicle must work at either end of a chain tuned for pulls of about 3000-3800 N, and a
// dearer vehicle is never slower, weaker or less grippy than a cheaper one.
TEST(VehicleRecord, DesignsStayInTheChainsBandAndDearerIsBetter) {
  RuntimeEngine e;
  e.log().SetEcho(false);
  VehicleCatalogue cat = LoadVehicleCatalogue(e);
  auto inBand = [](const VehicleDesign& d) {
    EXPECT_GE(d.mass, 900);
    EXPECT_LE(d.mass, 2500);
    EXPECT_GE(d.EngineForceAt(0), 2900);
    EXPECT_LE(d.EngineForceAt(0), 3900);
    EXPECT_GE(d.ReachableTopSpeedKmh(), 60);
  };
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    inBand(PlayerVehicleDesign(i));
    for (int j = 0; j < 30; ++j) {
      if (cat.prices[j] <= cat.prices[i]) continue;
      const VehicleDesign a = PlayerVehicleDesign(i), b = PlayerVehicleDesign(j);
      EXPECT_GE(b.ReachableTopSpeedKmh(), a.ReachableTopSpeedKmh()) << j;
      EXPECT_GE(b.EngineForceAt(0), a.EngineForceAt(0)) << j;
      EXPECT_GE(b.grip, a.grip) << j;
    }
  }
  ASSERT_GE(ComputerVehicleCount(), 3);
  std::vector<std::string> names;
  for (int j = 0; j < ComputerVehicleCount(); ++j) {
    SCOPED_TRACE(j);
    inBand(ComputerVehicleDesign(j));
    names.push_back(ComputerVehicleName(j));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(e.log().Count(LogLevel::Warning), 0);
}

// The garage's figures are the design's, and the speed figure is what the vehicle reaches.
class ShownFigures : public ::testing::TestWithParam<int> {};

TEST_P(ShownFigures, AreWhatTheVehicleDoes) {
  const int index = GetParam();
  RuntimeEngine e;
  e.log().SetEcho(false);
  VehicleCatalogue cat = LoadVehicleCatalogue(e);
  const VehicleDesign d = PlayerVehicleDesign(index);
  EXPECT_EQ(cat.weight[index], std::to_string(static_cast<int>(d.mass)) + " kg");
  EXPECT_EQ(cat.power[index], PowerFigure(d));
  EXPECT_EQ(cat.grip[index], GripFigure(d));
  const float shown = std::stof(cat.speed[index]);

  GameObject& ground = e.CreateObject("Ground");
  ground.transform().SetPosition({0, -1, 0});
  ground.AddComponent<BoxCollider>().size = {60, 2, 6000};
  GameObject& car = e.CreateObject("Car");
  car.transform().SetPosition({0, -d.wheelHeight + d.wheelRadius + 0.02f, -2900});
  VehicleController& drive = SetupVehicleBody(car, d);
  e.RunFor(1);
  drive.SetInput({1, 0, 0, Gear::Forward});
  float fastest = 0;
  for (int s = 0; s < 70 * 60 && car.transform().Position().z < 2900; ++s) {
    e.Step();
    fastest = std::max(fastest, drive.CurrentSpeedKmh());
  }
  EXPECT_NEAR(fastest, shown, shown * 0.06f) << cat.names[index];
}

INSTANTIATE_TEST_SUITE_P(Garage, ShownFigures, ::testing::Values(0, 5, 19, 29),
                         [](const auto& info) { return "Index" + std::to_string(info.param); });

// ---------------------------------------------------------------- broken record files

class BrokenRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tethered-record-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    saved = SetAssetSource(AssetFolder(dir, AssetFolder(AssetDir())));
    e.log().SetEcho(false);
    std::ifstream in(AssetDir() / "data/vehicles.json");
    shipped = nlohmann::json::parse(in);
  }
  void TearDown() override {
    SetAssetSource(std::move(saved));
    fs::remove_all(dir);
  }
  void Write(const std::string& text) { std::ofstream(dir / "data/vehicles.json") << text; }
  void Write(const nlohmann::json& j) { Write(j.dump()); }
  bool Warned(const std::string& fragment) { return e.log().Contains(fragment); }

  fs::path dir;
  std::unique_ptr<AssetSource> saved;
  RuntimeEngine e;
  nlohmann::json shipped;
};

TEST_F(BrokenRecord, DirectoryInPlaceOfTheFileGivesBuiltInsAndWarnings) {
  fs::create_directories(dir / "data/vehicles.json");
  VehicleCatalogue cat;
  ASSERT_NO_THROW(cat = LoadVehicleCatalogue(e));
  ASSERT_EQ(cat.names.size(), 30u);
  ASSERT_EQ(cat.prices.size(), 30u);
  EXPECT_EQ(cat.prices[0], 0);
  for (int i = 2; i < 30; ++i) EXPECT_GT(cat.prices[i], 0) << i;  // never handed out free
  EXPECT_EQ(cat.power.size(), 30u);
  EXPECT_TRUE(Warned("data/vehicles.json"));
  EXPECT_TRUE(Warned("is a directory"));
  EXPECT_EQ(PlayerVehicleDesign(3).mass, VehicleDesign{}.mass);
  EXPECT_EQ(PlayerVehicleLook(3).style, VehicleLook{}.style);
  EXPECT_GE(ComputerVehicleCount(), 1);
}

TEST_F(BrokenRecord, PriceOutOfRangeIsRefusedNotNarrowed) {
  shipped["vehicles"][2]["price"] = 4294967296LL;
  shipped["vehicles"][3]["price"] = -5;
  shipped["vehicles"][4]["price"] = 12.5;
  shipped["vehicles"][5]["price"] = "cheap";
  Write(shipped);
  VehicleCatalogue cat = LoadVehicleCatalogue(e);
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
  shipped["vehicles"][9]["look"]["paint"] = {2, 0, 0};
  shipped["computer"][0]["design"]["topSpeedKmh"] = -10;
  Write(shipped);
  VehicleCatalogue cat = LoadVehicleCatalogue(e);
  EXPECT_EQ(cat.names[7], "Vehicle 8");
  EXPECT_TRUE(Warned("data/vehicles.json: vehicles[7].name"));

  const VehicleDesign d = PlayerVehicleDesign(8);
  EXPECT_EQ(d.mass, VehicleDesign{}.mass);
  EXPECT_EQ(d.grip, VehicleDesign{}.grip);
  // Fields that were fine are kept.
  EXPECT_EQ(d.topSpeedKmh, shipped["vehicles"][8]["design"]["topSpeedKmh"].get<float>());
  EXPECT_TRUE(Warned("data/vehicles.json: vehicles[8].design: \"mass\""));
  EXPECT_TRUE(Warned("data/vehicles.json: vehicles[8].design: \"grip\""));

  const VehicleLook look = PlayerVehicleLook(9);
  EXPECT_EQ(look.style, VehicleLook{}.style);
  EXPECT_EQ(look.paint.r, VehicleLook{}.paint.r);
  EXPECT_TRUE(Warned("data/vehicles.json: vehicles[9].look: \"style\""));
  EXPECT_TRUE(Warned("data/vehicles.json: vehicles[9].look: \"paint\""));

  EXPECT_EQ(ComputerVehicleDesign(0).topSpeedKmh, VehicleDesign{}.topSpeedKmh);
  EXPECT_TRUE(Warned("data/vehicles.json: computer[0].design: \"topSpeedKmh\""));
}

struct ShapeCase {
  const char* name;
  const char* text;
  const char* says;
};

class BrokenShape : public BrokenRecord, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(BrokenShape, FallsBackAndKeepsTheGarageWhole) {
  Write(std::string(GetParam().text));
  VehicleCatalogue cat;
  ASSERT_NO_THROW(cat = LoadVehicleCatalogue(e));
  EXPECT_EQ(cat.names.size(), 30u);
  EXPECT_EQ(cat.prices.size(), 30u);
  EXPECT_EQ(cat.speed.size(), 30u);
  EXPECT_TRUE(Warned(GetParam().says));
  EXPECT_NO_THROW(PlayerVehicleLook(29));
  EXPECT_NO_THROW(ComputerVehicleDesign(5));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenShape,
    ::testing::Values(ShapeCase{"Empty", "", "not a JSON object"},
                      ShapeCase{"Truncated", "{\"vehicles\": [{\"name\": \"x\"",
                                "not a JSON object"},
                      ShapeCase{"List", "[1, 2, 3]", "not a JSON object"},
                      ShapeCase{"NoVehicles", "{\"cars\": []}", "\"vehicles\""},
                      ShapeCase{"TooFew", "{\"vehicles\": [{\"name\": \"Only\", \"price\": 0}]}",
                                "has 1 vehicles, not 30"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tethered::scenes
