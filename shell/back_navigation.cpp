#include "shell/back_navigation.h"

#include <string_view>

#include "platform/ui.h"

namespace tethered {

namespace {
// An open advert first, then the popups (the quit question's No among them), then the pages;
// in a level, the fail page's way home, then the pause button.
constexpr std::string_view kBackButtons[] = {"AdvertClose",   "QuitNo",    "StoreClose",
                                             "SettingsClose", "BackBtn",   "Back",
                                             "FailHomeClick", "PauseClick"};
}  // namespace

std::string GoBack(Engine& engine) {
  for (auto name : kBackButtons) {
    for (auto& o : engine.Objects()) {
      if (o->IsDestroyed() || o->Name() != name || !o->ActiveInHierarchy()) continue;
      auto* b = o->GetComponent<Button>();
      if (b && b->interactable && engine.ui().Tap(*o)) return std::string(name);
    }
  }
  return {};
}

}  // namespace tethered
