#pragma once
// A built-in player for soak runs, benchmarks and balance tools: it presses through the menus to
// the highest unlocked level and drives it through the on-screen controls only, keeping the
// computer driver's speed, then takes the reward once and goes on to the next level. As a
// novice it drives with a person's limits instead (app/novice.h).
#include <optional>
#include <string>

#include "app/novice.h"
#include "platform/engine.h"
#include "props/road_hazards.h"

namespace tethered::app {

class Autoplay : public EngineSystem {
 public:
  void BeginFrame(Engine& engine) override;
  // From now on it drives as a beginner whose misjudgements come from `seed`, on the on-screen
  // controls (keys: on or off) or with a pad's trigger and stick.
  void DriveAsNovice(uint64_t seed, NoviceInput input = NoviceInput::Keys) {
    novice_.emplace(seed);
    noviceInput_ = input;
  }
  const NoviceDriver* Novice() const { return novice_ ? &*novice_ : nullptr; }

  // Off, it drives into the road's hazards as if they were not there (for tests of the hazards).
  bool heedHazards = true;

  // Levels finished so far in this run.
  int Completed() const { return completed_; }

 private:
  void Menus(Engine& engine);
  void Level(Engine& engine);
  void Drive(Engine& engine);
  void DriveNovice(Engine& engine);
  void ReleaseAll(Engine& engine);
  // Taps the active button of that name with a finger on its middle; false when there is none.
  bool Press(Engine& engine, const std::string& name);
  // True while an advert card shows; closes it once it has played to its reward.
  bool Advert(Engine& engine);
  void Hold(Engine& engine, int finger, bool down);

  double nextPress_ = 0;  // unscaled time of the next menu or page press
  bool doubled_ = false;
  bool retriedDouble_ = false;
  int coinsBefore_ = 0;
  GameObject* lastPage_ = nullptr;  // the page on top, and since when
  double pageSince_ = 0;
  double advertSince_ = -1;
  float brakeDuty_ = 0;
  HazardCalls hazardCalls_;  // the stop-or-go calls for the lamps lit now
  bool inLevel_ = false;
  int completed_ = 0;
  bool tapRelease_ = false;
  Vec2 tapAt_{};
  struct Finger {
    bool down = false;
    Vec2 at{};
  } fingers_[4];
  std::optional<NoviceDriver> novice_;
  NoviceInput noviceInput_ = NoviceInput::Keys;
  bool padHeld_ = false;  // the novice's pad sent something since it last let go
};

}  // namespace tethered::app
