#pragma once
// `--monkey SEED`: presses every active button of the scene (and now and then the back key) in a
// seeded random order and rhythm, and checks after each write and each frame that progress
// stays sound and the game never stands still by mistake: every scene starts at time scale 1,
// and the clock stops only under the pause page. Each page gets the back key at least once, as
// soon as it first shows. The same seed on the same store gives the same presses and the same
// events.
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/prefs.h"

namespace tethered::app {

class Monkey : public EngineSystem {
 public:
  explicit Monkey(uint64_t seed);

  // What the store held before the first frame.
  void Begin(Prefs& prefs);
  // Every write the game made, in order (the store's write observer).
  void Written(std::string_view key, const PrefValue& value);
  void BeginFrame(Engine& engine) override;
  void EndFrame(Engine& engine) override;
  void BeforeSceneUnload(Engine& engine) override;
  // The window lost or regained the focus: the clock stands still then without a pause page.
  void SetInBackground(bool background) { background_ = background; }

  // The first broken rule, empty while every one holds.
  const std::string& failure() const { return failure_; }
  uint64_t frames() const { return frames_; }
  uint64_t presses() const { return presses_; }
  // The pages ("scene/page") the back key was pressed on so far.
  const std::set<std::string>& pagesBacked() const { return backed_; }

 private:
  void Fail(const std::string& what);

  std::mt19937_64 rng_;
  uint64_t frames_ = 0;
  uint64_t presses_ = 0;
  uint64_t nextPress_ = 0;
  std::string failure_;
  std::set<std::string> backed_;
  bool sceneLoaded_ = false;
  bool background_ = false;

  // The progress as last written, and what a purchase must still be matched with.
  std::string owned_;
  long long coins_ = 0;
  int level_ = 0;
  long long owedForPurchase_ = -1;  // >= 0: the next write must take this many coins
  bool shared_ = false;
};

}  // namespace tethered::app
