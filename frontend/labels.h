/*
 * Shortcuts for the screens: an empty reference makes `SetLabel` and `Show` do nothing, and the
 * coin balance is read from the preferences at each call.
 */
#pragma once
// Small helpers shared by the screens.
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"
#include "shell/game_enum.h"

namespace tethered {

inline void SetLabel(const Ref<Text>& label, const std::string& text) {
  if (auto* t = label.get()) t->text = text;
}
inline void Show(const Ref<GameObject>& o, bool shown) {
  if (auto* p = o.get()) p->SetActive(shown);
}
inline int StoredCoins(Engine& e) { return e.Get<Prefs>().GetInt(GameEnum::totalCoins); }

}  // namespace tethered
