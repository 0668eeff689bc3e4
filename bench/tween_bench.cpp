// Cost of one frame's tween pass with many tweens running, and of tweens that start and finish
// every frame (the churn of completions starting the next tween).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "runtime/root/runtime_engine.h"
#include "runtime/tween/tween_manager.h"

namespace {

using namespace tethered;

Time Frame(double t) {
  Time time;
  time.deltaTime = time.unscaledDeltaTime = 1.0 / 60;
  time.time = time.unscaledTime = t;
  return time;
}

// range(1): 3 for the mix of moves, scales and turns in turn; 0, 1 or 2 for only one of them.
void BM_RunningTweens(benchmark::State& state) {
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  const int n = static_cast<int>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  for (int i = 0; i < n; ++i) {
    GameObject& o = e.CreateObject("o");
    // Looping, so none finishes while measured; a mix of properties and clocks.
    switch (kind < 3 ? kind : i % 3) {
      case 0:
        tween::MoveTo(o, {{"y", 2},
                          {"time", 1},
                          {"islocal", true},
                          {"looptype", "pingPong"},
                          {"easetype", "linear"}});
        break;
      case 1:
        tween::ScaleBy(o, {{"x", 1.3},
                           {"y", 1.3},
                           {"time", 0.3},
                           {"looptype", "pingPong"},
                           {"easetype", "easeInQuad"}});
        break;
      default:
        tween::RotateTo(o, {{"y", 90},
                            {"time", 2},
                            {"looptype", "loop"},
                            {"ignoretimescale", true},
                            {"easetype", "easeOutSine"}});
        break;
    }
  }
  double t = 0;
  for (auto _ : state) {
    e.Get<TweenManager>().Advance(Frame(t));
    t += 1.0 / 60;
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RunningTweens)
    ->ArgNames({"n", "kind"})
    ->Args({1000, 3})
    ->Args({10000, 3})
    ->Args({10000, 0})   // moves only
    ->Args({10000, 1})   // scales only
    ->Args({10000, 2});  // turns only

class Chain : public Component {
 public:
  bool WantsUpdate() const override { return false; }
  void Next() {
    tween::MoveTo(
        gameObject(),
        {{"x", float(++step % 2)}, {"time", 1.0 / 60}, {"islocal", true}, {"oncomplete", "Next"}});
  }
  TETHERED_OPERATIONS(Chain, {"Next", &Chain::Next})
  int step = 0;
};

void BM_CompletionChurn(benchmark::State& state) {
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) e.CreateObject("o").AddComponent<Chain>().Next();
  double t = 0;
  for (auto _ : state) {
    e.Get<TweenManager>().Advance(Frame(t));
    t += 1.0 / 60;
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CompletionChurn)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
