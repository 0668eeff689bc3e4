// Which computer vehicle a level start draws: the same for the same seed, different across
// seeds, and fixed for tests and scripted runs.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

// The computer vehicle of a first level start; nullopt: the draws stay as the harness set them.
std::string DrawnOnce(std::optional<uint64_t> seed) {
  LevelRun run;
  if (seed) GameManager::SeedDraws(*seed);
  run.EnterFromMenu(1);
  GameObject* ai = run.gm().aiVehicle.get();
  return ai ? ai->Name() : "";
}

TEST(ComputerDraws, ASeedRepeatsItsVehicleAndSeedsDiffer) {
  EXPECT_EQ(DrawnOnce(std::nullopt), DrawnOnce(std::nullopt));
  std::set<std::string> drawn;
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    const std::string first = DrawnOnce(seed);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(DrawnOnce(seed), first) << "seed " << seed;
    drawn.insert(first);
  }
  // Six first levels with six seeds: not one vehicle every time.
  EXPECT_GT(drawn.size(), 1u);
}

}  // namespace
}  // namespace tethered
