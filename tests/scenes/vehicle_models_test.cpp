// The garage's and the level's vehicle models get their meshes only when shown on a screen that
// draws: a headless run makes none, a garage makes the one on show.
#include <gtest/gtest.h>

#include <string>

#include "platform/render.h"
#include "runtime/render/vehicle_parts.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/vehicle_record.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

const MeshRenderer* BodyRenderer(testing::GameHarness& game, const std::string& car) {
  GameObject* root = game.FindAny(car);
  if (!root) return nullptr;
  GameObject* body = root->FindChild("Body");
  return body ? body->GetComponent<MeshRenderer>() : nullptr;
}

class VehicleModels : public ::testing::Test {
 protected:
  void TearDown() override { testing::GameHarness::ResetClassState(); }
};

TEST_F(VehicleModels, HeadlessMenuAndLevelMakeNoMeshes) {
  testing::LevelRun run;
  run.EnterFromMenu(1, 2);
  run.game.Frames(30);
  Engine& e = run.game.engine();
  EXPECT_EQ(render::VehicleMeshesBuilt(e), 0);
  // The chosen vehicle has its model's objects, placed and measured, but nothing to draw.
  GameObject* chosen = run.gm().myVehicle.get();
  ASSERT_NE(chosen, nullptr);
  ASSERT_TRUE(chosen->ActiveInHierarchy());
  GameObject* model = nullptr;
  for (GameObject* c : chosen->Children())
    if (GameObject* m = c->FindChild("Model")) model = m;
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->FindChild("Body"), nullptr);
  EXPECT_EQ(model->FindChild("Body")->GetComponent<MeshRenderer>(), nullptr);
  ASSERT_NE(model->FindChild("WheelFL"), nullptr);
  EXPECT_EQ(model->FindChild("WheelFL")->GetComponent<MeshRenderer>(), nullptr);
}

TEST_F(VehicleModels, GarageMakesEachModelWhenFirstShownWithItsOwnLook) {
  testing::GameHarness game;
  render::SetBuildVehicleMeshesHeadless(game.engine(), true);
  game.BootToMenu();
  game.Frames(1);
  // On the main menu only the chained pair is on show; the garage is not.
  for (int k = 1; k <= 30; ++k)
    EXPECT_EQ(BodyRenderer(game, "Car" + std::to_string(k)), nullptr) << k;
  const int atMenu = render::VehicleMeshesBuilt(game.engine());
  EXPECT_EQ(atMenu, 2);

  ASSERT_TRUE(game.Press("Play"));
  game.Run(1);
  EXPECT_NE(BodyRenderer(game, "Car1"), nullptr);
  EXPECT_EQ(BodyRenderer(game, "Car2"), nullptr);
  ASSERT_TRUE(game.Press("NextCar"));
  game.Run(1.2);
  ASSERT_TRUE(game.Press("NextCar"));
  // Frame by frame until the third vehicle is on show: its meshes are there in that very frame.
  GameObject* third = game.FindAny("Car3");
  ASSERT_NE(third, nullptr);
  for (int f = 0; f < 120 && !third->ActiveInHierarchy(); ++f) {
    EXPECT_EQ(BodyRenderer(game, "Car3"), nullptr);
    game.Frames(1);
  }
  ASSERT_TRUE(third->ActiveInHierarchy());
  const MeshRenderer* shown = BodyRenderer(game, "Car3");
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->mesh);
  EXPECT_NE(BodyRenderer(game, "Car2"), nullptr);  // shown on the way
  for (int k = 4; k <= 30; ++k)
    EXPECT_EQ(BodyRenderer(game, "Car" + std::to_string(k)), nullptr) << k;
  EXPECT_EQ(render::VehicleMeshesBuilt(game.engine()), atMenu + 3);

  // The right look: the same mesh as vehicle index 2's record gives.
  RuntimeEngine other;
  other.Get<Log>().SetEcho(false);
  GameObject& holder = other.CreateObject("Holder");
  VehicleModel want =
      BuildVehicleModel(holder, scenes::ReadVehicleRecord(other.Get<Log>()).garage[2].look);
  ASSERT_TRUE(render::BuildVehicleMeshesNow(*want.root));
  const Mesh& a = *shown->mesh;
  const Mesh& b = *want.body->GetComponent<MeshRenderer>()->mesh;
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  ASSERT_EQ(a.indices, b.indices);
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    ASSERT_EQ(a.vertices[i].position, b.vertices[i].position) << i;
    ASSERT_EQ(a.vertices[i].color, b.vertices[i].color) << i;
  }
  // Browsing back shows the model already made; nothing is made twice.
  ASSERT_TRUE(game.Press("PreviousCar"));
  game.Run(1.2);
  EXPECT_TRUE(game.FindAny("Car2")->ActiveInHierarchy());
  EXPECT_EQ(render::VehicleMeshesBuilt(game.engine()), atMenu + 3);
}

}  // namespace
}  // namespace tethered
