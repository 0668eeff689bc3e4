#include "frontend/retry_shortcut.h"

#include "audio/audio_clip_manager.h"
#include "frontend/labels.h"
#include "frontend/level_selection.h"
#include "frontend/upgrade.h"
#include "level/level_result.h"
#include "shell/game_enum.h"

namespace tethered {

int RetryShortcut::Pending() {
  const int n = LevelFail::retriedLevel;
  // The level scene learns the level through the level selection; without one there is no way
  // to carry it.
  return n >= 1 && n <= LevelCount() && LevelSelection::_instance ? n : 0;
}

void RetryShortcut::Refresh() {
  const int n = Pending();
  if (GameObject* b = button.get(); b && b->ActiveSelf() != (n > 0)) b->SetActive(n > 0);
  if (n > 0) SetLabel(caption, "RETRY LEVEL " + std::to_string(n));
}

void RetryShortcut::Go() {
  const int n = Pending();
  if (n == 0) return;
  AudioClipManager::PlaySlot(2);
  // Unlocking only goes up, so a level once retried stays playable; the check guards a store
  // edited meanwhile.
  if (engine().Get<Prefs>().GetInt(GameEnum::levelUnlocked) < n) return;
  LevelSelection::_instance.get()->levelNumber = n;
  if (Upgrade* garage = Upgrade::_instance.live()) garage->RememberChoice();
  LevelFail::retriedLevel = 0;
  Show(loading, true);
  engine().LoadScene("InGame");
}

}  // namespace tethered
