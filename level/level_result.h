#pragma once
// The result pages of a level: complete (reward, total, double coins, Next) and fail (Retry).
#include <string_view>

#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"

namespace tethered {

class LevelComplete : public Component {
 public:
  static constexpr Registered<LevelComplete> _instance{};
  // Set whenever the page shows; the menu scene reads and clears it.
  static bool isLevelComplete;
  Ref<Text> totalCoinsText, levelRewardTxt, totalScoreTxt;

  void OnEnable() override;
  void Start() override;
  bool WantsUpdate() const override { return false; }

  void UpdateCoinText();
  void doubleCoins();
  void NextBtnClick();

  TETHERED_OPERATIONS(LevelComplete, {"UpdateCoinText", &LevelComplete::UpdateCoinText},
                      {"doubleCoins", &LevelComplete::doubleCoins},
                      {"NextBtnClick", &LevelComplete::NextBtnClick})

 private:
  int Reward() const;
};

// What the level-fail page says about why the run ended.
struct FailReason {
  const char* heading;
  const char* reason;
  const char* advice;
};
// For a cause of RunEndCause(): "chain", "crash", "timeout", or anything else for a run the
// player stopped.
FailReason FailReasonFor(std::string_view cause);

// The level-fail page; its flag is never cleared in a run.
class LevelFail : public Component {
 public:
  static constexpr Registered<LevelFail> _instance{};
  static bool isLevelFail;
  // The level left through Retry, until a level is started again; 0: none.
  static int retriedLevel;
  Ref<Text> totalCoinsText;
  Ref<Text> headingTxt, reasonTxt, adviceTxt;  // filled each time the page shows

  void OnEnable() override;
  void Start() override;
  bool WantsUpdate() const override { return false; }

  void UpdateCoinText();
  void RetryClick();

  TETHERED_OPERATIONS(LevelFail, {"UpdateCoinText", &LevelFail::UpdateCoinText},
                      {"RetryClick", &LevelFail::RetryClick})
};

// Marks the popup that holds the double-coins button; the button calls LevelComplete.
class DoubleMyCoinsPopUP : public Component {
 public:
  bool WantsUpdate() const override { return false; }
};

// The reward of a level from the level manager's table; 0 when unknown.
int LevelRewardOf(int levelNumber);

}  // namespace tethered
