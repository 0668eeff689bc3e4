// Cost of one headless frame of level 1 in the middle of the drive (both vehicles, the chain, the
// course, the interface and every component of the level), beside the physics step of the same
// world alone. The built-in player drives, so the frame is a real one.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/autoplay.h"
#include "level/game_manager.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "runtime/physics/physics_system.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"

namespace tethered {
namespace {

struct LevelWorld {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<app::Autoplay> driver;
  ~LevelWorld() {
    if (engine && driver) engine->RemoveSystem(driver.get());
  }
};

std::unique_ptr<LevelWorld> MidDrive() {
  auto w = std::make_unique<LevelWorld>();
  w->engine = std::make_unique<RuntimeEngine>();
  w->engine->Get<Log>().SetEcho(false);
  scenes::RegisterScenes(*w->engine);
  w->engine->Get<Prefs>().SetString("HELP", "true");
  auto& test = scenes::LevelSceneTestMode();
  test.enabled = true;
  test.level = 1;
  w->driver = std::make_unique<app::Autoplay>();
  w->engine->AddSystem(w->driver.get());
  w->engine->LoadSceneNow(scenes::kLevelScene);
  w->engine->RunFor(30);  // instruction, count-down, and well into the course
  return w;
}

void LevelFrame(benchmark::State& state) {
  auto w = MidDrive();
  int frames = 0;
  for (auto _ : state) {
    w->engine->Step(1.0 / 60);
    if (++frames == 60 * 20) {  // rebuilt before the finish, outside the timing
      state.PauseTiming();
      w.reset();  // one engine at a time: the class-wide look-ups follow the current one
      w = MidDrive();
      frames = 0;
      state.ResumeTiming();
    }
  }
  state.counters["chainFailed"] = GameManager::_instance && GameManager::_instance->isLevelFail;
}

void LevelPhysicsStep(benchmark::State& state) {
  auto w = MidDrive();
  auto* physics = &physics::PhysicsSystem::Of(*w->engine);
  int steps = 0;
  for (auto _ : state) {
    physics->StepOnce();
    if (++steps == 60 * 20) {
      state.PauseTiming();
      w.reset();
      w = MidDrive();
      physics = &physics::PhysicsSystem::Of(*w->engine);
      steps = 0;
      state.ResumeTiming();
    }
  }
}

BENCHMARK(LevelFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(LevelPhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tethered

BENCHMARK_MAIN();
