// The garage's figures: worked out of each vehicle's design, so they say what it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/physics.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/catalogue.h"

namespace tethered::scenes {
namespace {

// The garage's figures are the design's, and the speed figure is what the vehicle reaches.
class ShownFigures : public ::testing::TestWithParam<int> {};

TEST_P(ShownFigures, AreWhatTheVehicleDoes) {
  const int index = GetParam();
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  const VehicleRecord record = ReadVehicleRecord(e.Get<Log>());
  const VehicleCatalogue cat = CatalogueOf(record);
  const VehicleDesign d = record.garage[index].design;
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

}  // namespace
}  // namespace tethered::scenes
