// How long a level takes to check and to load, for the longest shipped level and for a file at
// every limit of the level format at once (tests/fixture/limit_levels.h): the limits are chosen
// so that such a file still loads in well under a second.
//
//   build/release/bench/level_load_bench
//
// CheckLevel is what `--check-levels`, and the start-up read of every level, does with one file
// (reading it, tracing the course and looking for places where it runs into itself); LoadLevel is
// the level scene built from the file so read, in the developers' test mode, up to the end of its
// first frame, headless.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "level/game_manager.h"
#include "platform/assets.h"
#include "platform/engine.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/level_file.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"
#include "tests/fixture/limit_levels.h"

namespace tethered {
namespace {

// The file of level 1 that a run reads: the shipped level 25 (the longest) or the one at the
// limits, in a folder of its own in front of the assets.
class LevelOne {
 public:
  explicit LevelOne(bool atTheLimits) {
    dir_ = std::filesystem::temp_directory_path() /
           ("tethered_level_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "levels");
    if (atTheLimits) {
      text_ = testing::EverythingAtTheLimits().dump();
    } else {
      Asset shipped = ReadAsset(scenes::LevelFileName(25));
      text_ = std::string(shipped.Text());
      const auto at = text_.find("\"level\": 25");
      if (at != std::string::npos) text_.replace(at, 11, "\"level\": 1");
    }
    std::ofstream(dir_ / scenes::LevelFileName(1)) << text_;
    saved_ = SetAssetSource(AssetFolder(dir_, AssetFolder(AssetDir())));
  }
  ~LevelOne() {
    SetAssetSource(std::move(saved_));
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& text() const { return text_; }

 private:
  std::filesystem::path dir_;
  std::string text_;
  std::unique_ptr<AssetSource> saved_;
};

void CheckLevel(benchmark::State& state) {
  LevelOne file(state.range(0) != 0);
  scenes::LevelFile lf;
  std::string error;
  for (auto _ : state)
    if (!scenes::ParseLevelFile(file.text(), scenes::LevelFileName(1), lf, &error))
      state.SkipWithError(error.c_str());
  state.counters["pieces"] = static_cast<double>(lf.pieces.size());
  state.counters["metres"] = lf.CourseLength();
  state.counters["bytes"] = static_cast<double>(file.text().size());
}

void LoadLevel(benchmark::State& state) {
  LevelOne file(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<RuntimeEngine>();
    engine->Get<Log>().SetEcho(false);
    scenes::RegisterScenes(*engine);
    auto& test = scenes::LevelSceneTestMode();
    test.enabled = true;
    test.level = 1;
    state.ResumeTiming();
    engine->LoadSceneNow(scenes::kLevelScene);
    engine->Step(1.0 / 60);
    state.PauseTiming();
    if (!GameManager::_instance) state.SkipWithError("the level did not start");
    state.counters["objects"] = static_cast<double>(engine->Objects().size());
    engine.reset();  // outside the timing: one engine at a time
    state.ResumeTiming();
  }
}

// 0: the longest shipped level, 1: a file at every limit at once.
BENCHMARK(CheckLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tethered

BENCHMARK_MAIN();
