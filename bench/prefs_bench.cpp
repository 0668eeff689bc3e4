// Cost of a preferences write on a real disk: the store's setting (synchronous=FULL, which keeps
// a write through a power cut or an OS crash) next to the earlier synchronous=NORMAL (which keeps
// it only through a killed process), a purchase's two keys in one transaction, a read and the
// in-memory storage. The store lives under $TETHERED_BENCH_DIR, else the current directory;
// tmpfs is refused since it hides the cost of durability.
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "runtime/prefs/prefs_store.h"

namespace {

namespace fs = std::filesystem;

class BenchDir {
 public:
  BenchDir() {
    const char* base = std::getenv("TETHERED_BENCH_DIR");
    std::string pattern =
        ((base && *base) ? fs::path(base) : fs::current_path()) / "prefs-bench-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;

  // Empty when the directory is unusable for this benchmark, else the reason.
  std::string Problem() const {
    if (path_.empty()) return "cannot create a scratch directory";
    struct statfs fsInfo {};
    if (statfs(path_.c_str(), &fsInfo) == 0 && fsInfo.f_type == TMPFS_MAGIC) {
      return "the scratch directory is on tmpfs; set TETHERED_BENCH_DIR to a disk";
    }
    return {};
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::unique_ptr<tethered::PrefsStore> OpenOrSkip(benchmark::State& state, const BenchDir& dir) {
  if (std::string problem = dir.Problem(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return nullptr;
  }
  int warnings = 0;
  auto store = tethered::OpenPrefsStore(dir.path(), [&warnings](std::string_view) { ++warnings; });
  if (!store->Persistent() || warnings != 0) {
    state.SkipWithError("the store did not open cleanly");
    return nullptr;
  }
  return store;
}

using Durability = tethered::SqlitePrefsStorage::Durability;

// The storage alone, opened with the given setting.
std::unique_ptr<tethered::PrefsStore> OpenWith(benchmark::State& state, const BenchDir& dir,
                                               Durability durability) {
  if (std::string problem = dir.Problem(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return nullptr;
  }
  auto opened = tethered::SqlitePrefsStorage::Open(dir.path() / tethered::kPrefsFileName, nullptr,
                                                   durability);
  if (opened.status != tethered::SqlitePrefsStorage::OpenStatus::kOk) {
    state.SkipWithError(opened.error.c_str());
    return nullptr;
  }
  return std::make_unique<tethered::PrefsStore>(std::move(opened.storage), nullptr);
}

void BM_SqliteSetInt(benchmark::State& state) {
  BenchDir dir;
  auto store = OpenWith(state, dir, static_cast<Durability>(state.range(0)));
  if (!store) return;
  int value = 0;
  for (auto _ : state) store->SetInt("totalCoins", ++value);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(state.range(0) == 0 ? "FULL (kept through a power cut)"
                                     : "NORMAL (kept through a kill only)");
}
BENCHMARK(BM_SqliteSetInt)
    ->Arg(static_cast<int>(Durability::kPowerCut))
    ->Arg(static_cast<int>(Durability::kProcessCrash))
    ->UseRealTime();

// A purchase: ownership and balance in one transaction, as the garage writes them.
void BM_SqlitePurchase(benchmark::State& state) {
  BenchDir dir;
  auto store = OpenWith(state, dir, static_cast<Durability>(state.range(0)));
  if (!store) return;
  std::string owned(30, '0');
  int coins = 1 << 30;
  size_t i = 0;
  for (auto _ : state) {
    owned[i++ % owned.size()] ^= 1;
    store->SetAll({{"vehiclePurchased", owned}, {"totalCoins", --coins}});
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(state.range(0) == 0 ? "FULL" : "NORMAL");
}
BENCHMARK(BM_SqlitePurchase)
    ->Arg(static_cast<int>(Durability::kPowerCut))
    ->Arg(static_cast<int>(Durability::kProcessCrash))
    ->UseRealTime();

void BM_SqliteSetString(benchmark::State& state) {
  BenchDir dir;
  auto store = OpenOrSkip(state, dir);
  if (!store) return;
  std::string owned(30, '0');
  size_t i = 0;
  for (auto _ : state) {
    owned[i++ % owned.size()] ^= 1;  // '0' <-> '1'
    store->SetString("vehiclePurchased", owned);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteSetString)->UseRealTime();

void BM_SqliteGetInt(benchmark::State& state) {
  BenchDir dir;
  auto store = OpenOrSkip(state, dir);
  if (!store) return;
  store->SetInt("totalCoins", 1200);
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("totalCoins"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteGetInt);

// Start-up cost: open an existing store, read a key, close.
void BM_SqliteOpen(benchmark::State& state) {
  BenchDir dir;
  if (!OpenOrSkip(state, dir)) return;
  for (auto _ : state) {
    auto store = tethered::OpenPrefsStore(dir.path(), nullptr);
    benchmark::DoNotOptimize(store->GetInt("sessioncount"));
  }
}
BENCHMARK(BM_SqliteOpen);

void BM_MemorySetInt(benchmark::State& state) {
  tethered::PrefsStore store(std::make_unique<tethered::MemoryPrefsStorage>(), nullptr);
  int value = 0;
  for (auto _ : state) store.SetInt("totalCoins", ++value);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemorySetInt);

}  // namespace

BENCHMARK_MAIN();
