// Cost of building the interface: the whole menu scene (which the game builds again after every
// level) and the level scene's pages on a scene of their own, headless; beside them the whole
// level scene, pages and all.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/level_pages.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"

namespace tethered {
namespace {

constexpr int kPagesScene = 90;

void MenuSceneBuild(benchmark::State& state) {
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  scenes::RegisterScenes(engine);
  for (auto _ : state) engine.LoadSceneNow(scenes::kMenuScene);
}

void LevelPagesBuild(benchmark::State& state) {
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  engine.RegisterScene(kPagesScene, "Pages",
                       [](Engine& e) { benchmark::DoNotOptimize(scenes::BuildLevelPages(e, {})); });
  for (auto _ : state) engine.LoadSceneNow(kPagesScene);
}

void LevelSceneBuild(benchmark::State& state) {
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  scenes::RegisterScenes(engine);
  auto& test = scenes::LevelSceneTestMode();
  test.enabled = true;
  test.level = 1;
  for (auto _ : state) engine.LoadSceneNow(scenes::kLevelScene);
}

BENCHMARK(MenuSceneBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelPagesBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelSceneBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tethered

BENCHMARK_MAIN();
