#pragma once
// The level scene's interface: the HUD, the on-screen driving controls and every page shown
// during a level, in the menu's look. The level scene binds the buttons to its components.
#include <functional>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace tethered::scenes {

// Every button's operation; the level scene binds them to its components. Empty ones do nothing.
struct LevelPageActions {
  std::function<void()> HideInstruction_1, HideInstruction_2, PauseClick, ResumeClick, HomeClick,
      PauseRetryClick, RetryClick, NextBtnClick, doubleCoins, WatchVideoAndContinue,
      ClosePreLevelPopUp, FailHomeClick;
};

struct LevelPages {
  GameObject* canvas = nullptr;
  GameObject* instruction_1 = nullptr;
  GameObject* instruction_2 = nullptr;
  GameObject* help = nullptr;      // first-time help
  GameObject* handHelp = nullptr;  // its hand hint, pointing at the gas pedal
  Text* countDownTxt = nullptr;    // big centred label at 3x; the count-down scales it 3x..0
  Text* timeToReachText = nullptr;
  Text* outOfTimeTxt = nullptr;  // the clock's last-10-s warning
  Text* totalCoins = nullptr;    // the coin badge's label
  Text* aiSpeedTxtDescription = nullptr;
  GameObject* pauseButton = nullptr;  // named "PauseClick"
  GameObject* controls = nullptr;     // the on-screen driving controls
  // Among the controls: the speed read-out (`Speedometer`) and the chain gauge (`ChainGauge`).
  GameObject* speedometer = nullptr;
  Text* speedTxt = nullptr;
  Text* speedCueTxt = nullptr;
  Text* computerSpeedTxt = nullptr;
  GameObject* chainGauge = nullptr;
  Image* chainFill = nullptr;
  Text* chainWord = nullptr;
  GameObject* levelCompletePage = nullptr;
  Text* levelRewardTxt = nullptr;
  Text* completeTotalCoinsText = nullptr;
  Text* totalScoreTxt = nullptr;
  GameObject* doubleCoinsPopup = nullptr;  // "DoubleMyCoinsPopUP", holds the "doubleCoins" button
  GameObject* levelFailPage = nullptr;
  Text* failTotalCoinsText = nullptr;
  Text* failHeadingTxt = nullptr;  // the page's heading, why the run ended and what to do
  Text* failReasonTxt = nullptr;
  Text* failAdviceTxt = nullptr;
  GameObject* pausePage = nullptr;
  GameObject* preLevelFailPage = nullptr;
  GameObject* youCrashed = nullptr;
  GameObject* timeUp = nullptr;
  GameObject* continueBtn = nullptr;  // holds the "WatchVideoAndContinue" button
  GameObject* loading = nullptr;      // loading overlay before a scene change
  Image* screenFader = nullptr;       // full-screen fader: active, transparent, lets touches by
  // The level-complete celebration: inactive; each part animates when it is shown.
  std::vector<GameObject*> celebration;
};

// Builds the canvas "LevelCanvas" with everything above. Active at first: the HUD (clock, coin
// badge, advice label, pause button), `controls` and `screenFader`; everything else is hidden.
LevelPages BuildLevelPages(Engine& e, const LevelPageActions& actions);

}  // namespace tethered::scenes
