/*
 * Runs the level browser. Enabling the page reads the stored progress, opens the unlocked
 * pictures, refreshes marks, stars and texts, and shows one picture. `clickCount` is the
 * zero-based index of that picture and the arrows move it by one, while level numbers start at
 * one. Choosing an unlocked level leaves its number in `levelNumber` and loads the level scene.
 */
#include "frontend/level_selection.h"

#include <algorithm>

#include "audio/audio_clip_manager.h"
#include "frontend/labels.h"
#include "frontend/upgrade.h"
#include "level/level_result.h"
#include "level/run_stars.h"
#include "shell/level_stars.h"
#include "shell/page_handler.h"

namespace tethered {

namespace {
int Unlocked(Engine& e) { return e.Get<Prefs>().GetInt(GameEnum::levelUnlocked); }
}  // namespace

void LevelSelection::Start() {
  engine().Keep(std::static_pointer_cast<LevelSelection>(shared_from_this()));
}

void LevelSelection::ShowPicture(int index, bool shown) {
  // An index out of range is ignored, so callers need not check it first.
  if (index >= 0 && index < Count()) Show(levels[index], shown);
}

void LevelSelection::OnEnable() {
  PageHandler::Record(pageTypeEnum::levelselection);
  CheckLevelImages();
  ShowDoneMarks();
  ShowStars();
  UpdateCoinText();
  const int unlocked = Unlocked(engine());
  if (unlocked >= 1 && Count() > 0) {
    // A hand-edited value past the last level opens on the last picture.
    clickCount = std::min(unlocked, Count()) - 1;
    // The last picture is hidden before the chosen one is shown because they can be the same; the
    // other order would leave nothing showing.
    ShowPicture(Count() - 1, false);
    ShowPicture(clickCount, true);
  }
  UpdateTexts();
}

void LevelSelection::OnDisable() {
  for (auto& l : levels) Show(l, false);
}

void LevelSelection::CheckLevelImages() {
  // This only opens pictures and never locks one again. A stored value above the number of
  // pictures is cut to it.
  const int n = std::min(Unlocked(engine()), Count());
  for (int i = 0; i < n; ++i) {
    GameObject* picture = levels[i].get();
    if (!picture) continue;
    if (auto* b = picture->GetComponent<Button>()) b->interactable = true;
    if (auto* lock = picture->Child(0)) lock->SetActive(false);
  }
}

void LevelSelection::ShowDoneMarks() {
  // Every level below the highest unlocked one has been finished: finishing is what unlocks.
  const int unlocked = Unlocked(engine());
  // Index i stands for level i + 1: with 4 unlocked, indices 0 to 2 are marked, which are levels 1
  // to 3.
  for (int i = 0; i < static_cast<int>(doneMarks.size()); ++i) Show(doneMarks[i], i + 1 < unlocked);
}

void LevelSelection::ShowStars() {
  Prefs& prefs = engine().Get<Prefs>();
  const int unlocked = Unlocked(engine());
  for (int i = 0; i < static_cast<int>(starRows.size()); ++i) {
    const int level = i + 1;
    Show(starRows[static_cast<size_t>(i)], level <= unlocked);
    // There may be fewer sets of star marks than rows, so their size is checked separately.
    if (i < static_cast<int>(starMarks.size()))
      FillStars(starMarks[static_cast<size_t>(i)], StoredStars(prefs, level), starColor,
                noStarColor);
  }
}

void LevelSelection::UpdateTexts() {
  if (clickCount < 0 || clickCount >= Count()) return;
  const int n = clickCount + 1;
  SetLabel(lvNumTxt, "Level " + std::to_string(n));
  SetLabel(levelNameTxt, clickCount < static_cast<int>(levelNameArray.size())
                             ? levelNameArray[static_cast<size_t>(clickCount)]
                             : std::string());
  SetLabel(outOfLevelsTxt, std::to_string(n) + " / " + std::to_string(Count()));
}

void LevelSelection::NextClick() {
  // Browsing does not wrap: at the last picture, or with no pictures, the click changes nothing
  // and makes no sound.
  if (clickCount >= Count() - 1) return;
  ++clickCount;
  AudioClipManager::PlaySlot(1);
  UpdateTexts();
  ShowPicture(clickCount, true);
  ShowPicture(clickCount - 1, false);
}

void LevelSelection::PreviousClick() {
  if (clickCount <= 0) return;
  --clickCount;
  AudioClipManager::PlaySlot(1);
  UpdateTexts();
  ShowPicture(clickCount, true);
  ShowPicture(clickCount + 1, false);
}

void LevelSelection::SelectLevel(int currentLevel) {
  AudioClipManager::PlaySlot(2);
  // The sound plays and the number is stored even for a locked level; only the steps after the
  // check below are refused.
  levelNumber = currentLevel;
  if (Unlocked(engine()) < currentLevel) return;
  if (Upgrade* garage = Upgrade::_instance.live()) garage->RememberChoice();
  LevelFail::retriedLevel = 0;  // whichever level starts, the retry is taken
  Show(loading, true);
  engine().LoadScene("InGame");
}

void LevelSelection::UpdateCoinText() {
  SetLabel(totalCoinText, std::to_string(StoredCoins(engine())));
}

}  // namespace tethered
