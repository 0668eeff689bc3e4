// Cost of one physics step of a level-sized world: two vehicles driving side by side, the
// 12-link chain between them, and a course of 200 pieces. Each engine frame of 1/60 s takes
// exactly one fixed step; the empty-engine case shows what the frame itself costs.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"
#include "tests/runtime_vehicle/physics_test_scene.h"

namespace tethered {
namespace {

enum class World { EmptyEngine, CourseOnly, Vehicles, VehiclesAndChain };

struct Level {
  std::unique_ptr<Engine> engine;
  testscene::PhysicsTestScene scene;
};

Level Build(World w) {
  Level l;
  l.engine = std::make_unique<RuntimeEngine>();
  l.engine->Get<Log>().SetEcho(false);
  if (w == World::EmptyEngine) return l;
  testscene::SceneOptions o;
  o.roadPieces = 200;
  o.roadLength = 2000;
  o.chain = w == World::VehiclesAndChain;
  o.left = o.right = testscene::Driver::Computer;
  o.aiSpeed = 35;
  l.scene = testscene::BuildPhysicsTestScene(*l.engine, o);
  if (w == World::CourseOnly) {
    l.scene.left->gameObject().SetActive(false);
    l.scene.right->gameObject().SetActive(false);
  }
  l.engine->RunFor(3);  // up to speed and settled
  return l;
}

void PhysicsStep(benchmark::State& state) {
  const World w = static_cast<World>(state.range(0));
  Level l = Build(w);
  int steps = 0;
  for (auto _ : state) {
    l.engine->Step(1.0 / 60);
    // Rebuild before the vehicles reach the end of the course, outside the timing.
    if (++steps == 60 * 60) {
      state.PauseTiming();
      l = Build(w);
      steps = 0;
      state.ResumeTiming();
    }
  }
  if (w == World::VehiclesAndChain) state.counters["broken"] = Physics::BrokenJointCount(*l.engine);
}

BENCHMARK(PhysicsStep)
    ->ArgName("world")
    ->Arg(static_cast<int>(World::EmptyEngine))
    ->Arg(static_cast<int>(World::CourseOnly))
    ->Arg(static_cast<int>(World::Vehicles))
    ->Arg(static_cast<int>(World::VehiclesAndChain))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tethered

BENCHMARK_MAIN();
