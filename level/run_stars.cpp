#include "level/run_stars.h"

#include <algorithm>

#include "level/game_manager.h"
#include "level/hud_gauges.h"
#include "level/level_data.h"
#include "level/player_manager.h"
#include "shell/level_stars.h"

namespace tethered {

Ref<RunStars> RunStars::_instance;

// The partner sets the pace and a continue puts the clock back to its save point's reading, so
// every finish leaves about the level's margin on the clock (docs/stars.md): time left would be
// a star for nothing. A continue, after a crash or a clock run out, is what a run can be without.
int StarsFor(const RunRecord& run) {
  if (run.crashed || run.clockRanOut) return 1;
  return run.chainRed ? 2 : 3;
}

std::vector<std::string> StarRuleLines() {
  return {"\u2605 Reach the finish", "\u2605\u2605 Finish without a continue",
          "\u2605\u2605\u2605 Also the chain never stays red"};
}

// ---------------------------------------------------------------- watching the run

void RunStars::Start() {
  if (LevelData* clock = LevelData::_instance.get()) run_.limit = clock->timeToReach;
}

void RunStars::LateUpdate() {
  GameManager* gm = GameManager::_instance.get();
  LevelData* clock = LevelData::_instance.get();
  if (!gm || !clock || gm->isLevelComplete) return;
  if (run_.limit <= 0) run_.limit = clock->timeToReach;
  // The count-down and the pages before the drive ask nothing of the player.
  if (!clock->Running()) return;
  if (clock->timeToReach <= 0) run_.clockRanOut = true;
  if (PlayerManager::isCollided) run_.crashed = true;
  const ChainGauge* g = gauge.get();
  if (!g) return;
  const ChainGauge::Band band = g->CurrentBand();
  if (band == ChainGauge::Band::Broken) run_.chainRed = true;
  if (band == ChainGauge::Band::Tearing || band == ChainGauge::Band::Broken) {
    const double dt = engine().time().deltaTime;
    redSeconds_ += dt;
    redSpell_ += dt;
    longestRed_ = std::max(longestRed_, redSpell_);
    if (redSpell_ > kRedGrace) run_.chainRed = true;
  } else {
    redSpell_ = 0;
  }
  peak_ = std::max(peak_, g->Reading());
}

RunRecord RunStars::Record() const {
  RunRecord r = run_;
  if (LevelData* clock = LevelData::_instance.get()) r.left = clock->timeToReach;
  return r;
}

// ---------------------------------------------------------------- the level-complete page

void FillStars(const std::vector<Ref<Image>>& stars, int earned, Color filled, Color dim) {
  for (int i = 0; i < static_cast<int>(stars.size()); ++i)
    if (Image* s = stars[static_cast<size_t>(i)].get()) s->color = i < earned ? filled : dim;
}

void StarsPage::OnEnable() {
  RunStars* watch = RunStars::_instance.get();
  // Without a watch (a scene built without one) the finish alone is known.
  const RunRecord run = watch ? watch->Record() : RunRecord{};
  shown_ = watch ? StarsFor(run) : 1;
  FillStars(stars, shown_, earnedColor, missedColor);
  const std::vector<std::string> lines = StarRuleLines();
  for (size_t i = 0; i < rules.size() && i < lines.size(); ++i) {
    Text* t = rules[i].get();
    if (!t) continue;
    t->text = lines[i];
    t->color = static_cast<int>(i) < shown_ ? metColor : unmetColor;
  }
  GameManager* gm = GameManager::_instance.get();
  const int level = gm ? gm->PlayedLevel() : 0;
  bool best = false;
  if (gm && !gm->isTesting) best = KeepBestStars(engine().Get<Prefs>(), level, shown_);
  engine().Get<EventLog>().Emit(
      "stars", {{"level", level},
                {"stars", shown_},
                {"best", best},
                {"left", static_cast<double>(run.left)},
                {"limit", static_cast<double>(run.limit)},
                {"crashed", run.crashed},
                {"clockRanOut", run.clockRanOut},
                {"chainRed", run.chainRed},
                {"redSeconds", watch ? watch->RedSeconds() : 0.0},
                {"longestRed", watch ? watch->LongestRed() : 0.0},
                {"peak", watch ? static_cast<double>(watch->PeakReading()) : 0.0}});
}

}  // namespace tethered
