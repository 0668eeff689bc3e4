#pragma once
// The level selection page: one level picture at a time, browsing, locks and the choice that
// loads the level scene.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"

namespace tethered {

class LevelSelection : public Component {
 public:
  // Kept strongly: the level scene reads `levelNumber` after the menu scene is gone.
  static constexpr KeptRegistered<LevelSelection> _instance{};

  int levelNumber = 0;
  std::vector<Ref<GameObject>> levels;     // pictures with a button; first child the lock
  std::vector<Ref<GameObject>> doneMarks;  // per level: shown once the level is finished
  // Per level: the row of its best stars, shown while the level is unlocked, and its three stars.
  std::vector<Ref<GameObject>> starRows;
  std::vector<std::vector<Ref<Image>>> starMarks;
  Color starColor{1, 0.82f, 0.2f, 1};
  Color noStarColor{0.32f, 0.35f, 0.45f, 0.8f};
  Ref<Text> totalCoinText, lvNumTxt, levelNameTxt, outOfLevelsTxt;
  Ref<GameObject> loading;
  int clickCount = 0;
  std::vector<std::string> levelNameArray;  // level names by index; set by the scene

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  bool WantsUpdate() const override { return false; }

  void NextClick();
  void PreviousClick();
  void SelectLevel(int currentLevel);
  void UpdateCoinText();
  void CheckLevelImages();

  TETHERED_OPERATIONS(LevelSelection, {"NextClick", &LevelSelection::NextClick},
                      {"PreviousClick", &LevelSelection::PreviousClick},
                      {"UpdateCoinText", &LevelSelection::UpdateCoinText},
                      {"CheckLevelImages", &LevelSelection::CheckLevelImages})

 private:
  int Count() const { return static_cast<int>(levels.size()); }
  void UpdateTexts();
  void ShowPicture(int index, bool shown);
  void ShowDoneMarks();
  void ShowStars();
};

}  // namespace tethered
