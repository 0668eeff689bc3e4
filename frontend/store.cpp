#include "frontend/store.h"

#include <algorithm>
#include <limits>

#include "frontend/labels.h"
#include "frontend/level_selection.h"
#include "frontend/menu.h"
#include "frontend/settings_brix.h"
#include "frontend/upgrade.h"
#include "level/level_result.h"

namespace tethered {

void Store::UpdateCoinText() { SetLabel(coinsText, std::to_string(StoredCoins(engine()))); }

void Store::AddCoins(int coins) {
  if (!Engine::HasCurrent()) return;
  Prefs& prefs = Engine::Current().Get<Prefs>();
  // The balance has no cap in play; at the ends of the 32-bit range it saturates instead of
  // wrapping round to a negative balance.
  long long sum = static_cast<long long>(prefs.GetInt(GameEnum::totalCoins)) + coins;
  sum =
      std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  prefs.SetInt(GameEnum::totalCoins, static_cast<int>(sum));
  if (auto* m = Menu::_instance.get()) m->UpdateCoinText();
  if (auto* l = LevelSelection::_instance.live()) l->UpdateCoinText();
  if (auto* s = SettingsBrix::_instance.get()) s->UpdateCoinText();
  if (auto* u = Upgrade::_instance.live()) u->UpdateCoinText();
  if (auto* c = LevelComplete::_instance.get()) c->UpdateCoinText();
  if (auto* f = LevelFail::_instance.get()) f->UpdateCoinText();
  if (auto* st = _instance.get()) st->UpdateCoinText();
}

}  // namespace tethered
