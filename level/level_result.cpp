/*
 * Drives the two result pages. Showing either one logs a page event, raises its static flag and
 * fills labels: the complete page gets the reward and the stored balance, the fail page a reason
 * looked up from RunEndCause. Both pages leave by showing the loading display and loading
 * MainMenu; being static, the flags and the retried level survive that scene change.
 */
#include "level/level_result.h"

#include <algorithm>

#include "audio/audio_clip_manager.h"
#include "frontend/labels.h"
#include "frontend/store.h"
#include "level/game_manager.h"
#include "level/level_events.h"
#include "shell/ad_manager.h"

namespace tethered {

bool LevelComplete::isLevelComplete = false;
bool LevelFail::isLevelFail = false;
int LevelFail::retriedLevel = 0;

int LevelRewardOf(int levelNumber) {
  GameManager* gm = GameManager::_instance.get();
  // Levels count from 1 and the table from 0, so level 3 reads entry 2. Level 0, which stands for
  // no level manager, and levels past the end of the table earn 0.
  if (!gm || levelNumber < 1 || levelNumber > static_cast<int>(gm->levelReward.size())) return 0;
  return gm->levelReward[static_cast<size_t>(levelNumber - 1)];
}

namespace {
int Played() {
  GameManager* gm = GameManager::_instance.get();
  return gm ? gm->PlayedLevel() : 0;
}
void ShowLoading() {
  if (GameManager* gm = GameManager::_instance.get()) Show(gm->loading, true);
}
}  // namespace

// ---------------------------------------------------------------- level complete

int LevelComplete::Reward() const { return LevelRewardOf(Played()); }

void LevelComplete::OnEnable() {
  engine().Get<EventLog>().Emit("page", {{"name", gameObject().Name()}});
  isLevelComplete = true;
  UpdateCoinText();
}

void LevelComplete::Start() {
  engine().Provide(refAs<LevelComplete>());
  SetLabel(levelRewardTxt, std::to_string(Reward()));
}

// Reads the balance from the store each time, so it must run after a credit to show it.
void LevelComplete::UpdateCoinText() {
  std::string total = std::to_string(StoredCoins(engine()));
  SetLabel(totalCoinsText, total);
  SetLabel(totalScoreTxt, total);
  SetLabel(levelRewardTxt, std::to_string(Reward()));
}

void LevelComplete::doubleCoins() {
  // One credit of three times the reward: the balance never holds half of a press.
  long long r = Reward();
  // The product is computed in long long and then clamped, so it cannot overflow the int that
  // AddCoins is given: a reward of 100 credits 300, and one of 800000000 credits 2147483647.
  long long credit = std::clamp(3 * r, -2147483648LL, 2147483647LL);
  Store::AddCoins(static_cast<int>(credit));
  UpdateCoinText();
  if (auto* ads = AdManager::Instance()) ads->ShowRewarded();
}

void LevelComplete::NextBtnClick() {
  ShowLoading();
  AudioClipManager::PlaySlot(2);
  engine().LoadScene("MainMenu");
}

// ---------------------------------------------------------------- level fail

FailReason FailReasonFor(std::string_view cause) {
  if (cause == "chain")
    return {"LEVEL FAILED", "THE CHAIN BROKE",
            "Keep the computer's speed: braking hard,\nswerving or pulling away tears the chain."};
  if (cause == "crash")
    return {"LEVEL FAILED", "YOU FELL OFF THE ROAD",
            "Slow down before the bends\nand keep to your lane, left of the computer."};
  if (cause == "timeout")
    return {"LEVEL FAILED", "TIME RAN OUT",
            "Drive at the computer's speed all the way:\nwaiting and slowing down cost time."};
  // An empty cause ends up here as well, so the page has text even when no outcome was recorded.
  return {"RUN STOPPED", "YOU LEFT THIS RUN", "Don't give up, try again!"};
}

void LevelFail::OnEnable() {
  engine().Get<EventLog>().Emit("page", {{"name", gameObject().Name()}});
  isLevelFail = true;
  if (GameManager* gm = GameManager::_instance.get()) Show(gm->loading, false);
  // Looked up on each showing, because a continue clears the cause and the next failure may have a
  // different one.
  const FailReason r = FailReasonFor(RunEndCause());
  SetLabel(headingTxt, r.heading);
  SetLabel(reasonTxt, r.reason);
  SetLabel(adviceTxt, r.advice);
}

void LevelFail::Start() {
  engine().Provide(refAs<LevelFail>());
  UpdateCoinText();
}

void LevelFail::UpdateCoinText() {
  SetLabel(totalCoinsText, std::to_string(StoredCoins(engine())));
}

void LevelFail::RetryClick() {
  GameManager::isRetryClick = true;
  // Taken before the scene load, while this level's manager can still say which level was played;
  // without a manager it becomes 0, which means none.
  retriedLevel = Played();
  ShowLoading();
  engine().LoadScene("MainMenu");
}

}  // namespace tethered
