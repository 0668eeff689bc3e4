// One engine frame with 10,000 updating components, 10,000 pending delayed calls and 10,000
// running tweens.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/tween.h"
#include "runtime/core/scheduler.h"
#include "runtime/root/runtime_engine.h"
#include "runtime/tween/tween_manager.h"

namespace tethered {
namespace {

class Spinner : public Component {
 public:
  float angle = 0;
  void Update() override { angle += static_cast<float>(engine().time().deltaTime) * 90.0f; }
  void Tick() { angle = 0; }
  TETHERED_OPERATIONS(Spinner, {"Tick", &Spinner::Tick})
};

// Bits of range(1): 1 updating components, 2 pending delayed calls, 4 running tweens.
void BM_Frame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int parts = static_cast<int>(state.range(1));
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  std::vector<Spinner*> spinners;
  for (int i = 0; i < n; ++i) {
    // Appended rather than concatenated: GCC 12's -Wrestrict misfires on "o" + to_string at -O3.
    std::string name = "o";
    name += std::to_string(i);
    GameObject& o = engine.CreateObject(std::move(name));
    spinners.push_back(&o.AddComponent<Spinner>());
    if (!(parts & 1)) spinners.back()->SetEnabled(false);
    // Delays far beyond the run keep every call pending.
    if (parts & 2) spinners.back()->Invoke("Tick", 1e6f + static_cast<float>(i));
    if (parts & 4)
      tween::MoveTo(o,
                    {{"x", 100}, {"time", 1.0}, {"looptype", "pingPong"}, {"easetype", "linear"}});
  }
  engine.Step();  // every Start runs before timing
  for (auto _ : state) engine.Step();
  state.counters["components"] = n;
  state.counters["pending_calls"] = static_cast<double>(engine.Get<Scheduler>().PendingCalls());
  state.counters["tweens"] = static_cast<double>(engine.Get<TweenManager>().Size());
}
BENCHMARK(BM_Frame)
    ->ArgNames({"n", "parts"})
    ->Args({10000, 7})  // all three together
    ->Args({10000, 1})  // updates only
    ->Args({10000, 2})  // pending calls only
    ->Args({10000, 4})  // tweens only
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tethered

BENCHMARK_MAIN();
