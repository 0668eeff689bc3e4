#pragma once
// The level scene's central component: picks the level and the vehicles, themes the scene,
// runs the start sequence and decides the outcomes. The class-wide flags carry across scenes.
#include <cstdint>
#include <string>
#include <vector>

#include "level/level_result.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/render_settings.h"
#include "platform/ui.h"

namespace tethered {

// The pages and labels the manager shows, hides and writes, handed over by the scene as one.
struct GameManagerPages {
  Ref<Image> screenFader;
  Ref<GameObject> instruction_1, instruction_2;
  Ref<GameObject> levelCompletePage, levelFailPage, pausePage, preLevelFailPage;
  Ref<Text> outOfTimeTxt;
  Ref<Text> totalCoins;
  Ref<GameObject> help, handHelp;
  Ref<Text> countDownTxt;
  Ref<Text> aiSpeedTxtDescription;
  Ref<GameObject> controls;
  Ref<GameObject> loading;
};

class GameManager : public Component, public GameManagerPages {
 public:
  static constexpr Registered<GameManager> _instance{};
  std::vector<Ref<GameObject>> levels;          // index = level number - 1
  std::vector<Ref<GameObject>> player_Vehicle;  // index = garage vehicle index; child 0 the body
  std::vector<Ref<GameObject>> ai_Vehicle;
  // One row of the theme table: the levels of a theme, its sky and its fog colour.
  struct ThemeRow {
    std::string list;  // the theme's list of levels by its name ("sunnyThemeLevels")
    std::vector<int> levels;
    Sky sky;  // its name the sky material's ("sunnySkyBox")
    Color fog;
  };
  bool isLevelComplete = false;
  bool isLevelFail = false;
  bool isPreLevelFail = false;
  std::vector<int> levelReward;  // index = level number - 1
  bool isTesting = false;
  int testingLevel = 1;
  int testing_PlayerVehicle = 1;  // 1-based
  int testing_aiVehicle = 1;      // 1-based
  Ref<GameObject> myVehicle, aiVehicle, myLevel;
  // Set by the main menu before its first frame; never cleared.
  static bool cameFromMenu;
  ClipRef playBgSound;
  bool isReverse = false;
  Ref<GameObject> chainJointLeft, chainJointRight;
  bool startAiController = false;
  // Set by Retry on the level-fail page; never cleared.
  static bool isRetryClick;
  // Starts the computer-vehicle draws from the beginning of the fixed sequence that scripted
  // runs and tests repeat.
  static void ResetDraws();
  // Starts them from a sequence of their own: a player's runs differ, `--seed N` repeats one.
  static void SeedDraws(uint64_t seed);
  // The theme table, scanned in this order; set by the scene from the themes and the level files
  // (every level stands in one row).
  std::vector<ThemeRow> themeTable;
  // The computer driver's top speed per level, index = level number - 1; set by the scene from
  // the level files.
  std::vector<float> aiSpeedTable;
  float aiSped = 0;
  int clickIndex = 0;
  int count = 4;
  Ref<GameObject> myCamera, chain;  // declared by the scene, read by nothing

  GameManagerPages& pages() { return *this; }

  // The level being played: `testingLevel` in test mode, else the level selection's choice.
  int PlayedLevel() const;
  // The chosen vehicle's body (first child of `myVehicle`), or null.
  GameObject* PlayerBody() const;

  void Awake() override;
  void Start() override;
  bool WantsUpdate() const override { return false; }

  void UpdateCoinText();
  // Starts the computer driver (once; the event trace says when, as a "drive" event).
  void EnableAiControlls();
  void AttachChainToChainHolder();

  // Start sequence.
  void ShowInstruction_1();
  void HideInstruction_1();
  void ShowInstruction_2();
  void HideInstruction_2();
  void ShowFirstHelp();
  void ShowHandHelp();
  void DisableAllStartHelp();
  Routine CountDown(float waitTime);
  void TextAlphaOne();
  void OffCountDownText();
  void FadeScreenIn();
  void FadeScreenOut();

  // Outcomes.
  void LevelComplete();
  void ShowPrefailPopUp();
  void ShowLevelFailPopUp();
  void DUMMY() { LevelComplete(); }
  void WatchVideoAndContinue();
  void ClosePreLevelPopUp();
  void ResettingTrailers();

  // Pause page.
  // Only while driving: never over a page (the instruction, the help, a result, the pre-fail
  // popup, the pause page itself) nor once the level's outcome is decided.
  bool CanPause() const;
  void PauseClick();
  void ResumeClick();
  void HomeClick();
  void PauseRetryClick();

  // Starts the lightning cycle, which the scene's ThunderStorm runs (one is added to this object
  // when the scene has none).
  void ThunderLightning();

  TETHERED_OPERATIONS(
      GameManager, {"EnableAiControlls", &GameManager::EnableAiControlls},
      {"UpdateCoinText", &GameManager::UpdateCoinText},
      {"AttachChainToChainHolder", &GameManager::AttachChainToChainHolder},
      {"ShowInstruction_1", &GameManager::ShowInstruction_1},
      {"HideInstruction_1", &GameManager::HideInstruction_1},
      {"ShowInstruction_2", &GameManager::ShowInstruction_2},
      {"HideInstruction_2", &GameManager::HideInstruction_2},
      {"ShowFirstHelp", &GameManager::ShowFirstHelp}, {"ShowHandHelp", &GameManager::ShowHandHelp},
      {"DisableAllStartHelp", &GameManager::DisableAllStartHelp},
      {"TextAlphaOne", &GameManager::TextAlphaOne},
      {"OffCountDownText", &GameManager::OffCountDownText},
      {"FadeScreenIn", &GameManager::FadeScreenIn}, {"FadeScreenOut", &GameManager::FadeScreenOut},
      {"LevelComplete", &GameManager::LevelComplete},
      {"ShowPrefailPopUp", &GameManager::ShowPrefailPopUp},
      {"ShowLevelFailPopUp", &GameManager::ShowLevelFailPopUp}, {"DUMMY", &GameManager::DUMMY},
      {"WatchVideoAndContinue", &GameManager::WatchVideoAndContinue},
      {"ClosePreLevelPopUp", &GameManager::ClosePreLevelPopUp},
      {"ResettingTrailers", &GameManager::ResettingTrailers},
      {"PauseClick", &GameManager::PauseClick}, {"ResumeClick", &GameManager::ResumeClick},
      {"HomeClick", &GameManager::HomeClick}, {"PauseRetryClick", &GameManager::PauseRetryClick},
      {"ThunderLightning", &GameManager::ThunderLightning})

 private:
  void ChooseAndPlace();
  void ApplyTheme(int level);
  void SetAiSpeed();
};

}  // namespace tethered
