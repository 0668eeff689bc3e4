#include "shell/back_navigation.h"

#include <string_view>

#include "level/game_manager.h"
#include "platform/ui.h"

namespace tethered {

namespace {

// An open advert first, then the menu's popups (the quit question's No among them).
// The controls page's wait gives way before the page itself.
constexpr std::string_view kPopupBacks[] = {"AdvertClose",   "QuitNo",     "ControlsCancel",
                                            "ControlsClose", "StoreClose", "SettingsClose"};
// Then the menu's pages.
constexpr std::string_view kPageBacks[] = {"BackBtn", "Back"};

bool Within(const GameObject& o, const GameObject* root) {
  for (const GameObject* p = &o; p; p = p->Parent())
    if (p == root) return true;
  return false;
}

// Taps the shown, pressable button of this name (under `root` when given).
bool TapNamed(Engine& engine, std::string_view name, const GameObject* root = nullptr) {
  for (auto& o : engine.Objects()) {
    if (o->IsDestroyed() || o->Name() != name || !o->ActiveInHierarchy()) continue;
    if (root && !Within(*o, root)) continue;
    auto* b = o->GetComponent<Button>();
    if (b && b->interactable && engine.Get<UISystem>().Tap(*o)) return true;
  }
  return false;
}

// The level's pages, the one drawn on top first, each with its own way out (empty: none; the
// first-time help runs out by itself and the loading overlay is already on its way).
struct LevelPage {
  Ref<GameObject> GameManager::*page;
  std::string_view wayOut;
};
constexpr LevelPage kLevelPages[] = {
    {&GameManager::loading, ""},
    {&GameManager::levelFailPage, "FailHomeClick"},
    {&GameManager::levelCompletePage, "NextBtnClick"},
    {&GameManager::preLevelFailPage, "ClosePreLevelPopUp"},
    {&GameManager::pausePage, "ResumeClick"},
    {&GameManager::instruction_2, "HideInstruction_2"},
    {&GameManager::instruction_1, "HideInstruction_1"},
    {&GameManager::handHelp, ""},
    {&GameManager::help, ""},
};

}  // namespace

std::string GoBack(Engine& engine) {
  for (auto name : kPopupBacks)
    if (TapNamed(engine, name)) return std::string(name);
  if (GameManager* gm = GameManager::_instance.get()) {
    for (const LevelPage& p : kLevelPages) {
      const GameObject* page = (gm->*p.page).get();
      if (!page || !page->ActiveInHierarchy()) continue;
      // Never the pause button under a page: a stopped clock behind a result would carry on
      // into the menu.
      if (!p.wayOut.empty() && TapNamed(engine, p.wayOut, page)) return std::string(p.wayOut);
      return {};
    }
    if (gm->CanPause() && TapNamed(engine, "PauseClick")) return "PauseClick";
    return {};
  }
  for (auto name : kPageBacks)
    if (TapNamed(engine, name)) return std::string(name);
  return {};
}

namespace {

// The level's page on top, if any.
const GameObject* TopLevelPage(const GameManager& gm) {
  for (const LevelPage& p : kLevelPages)
    if (const GameObject* page = (gm.*p.page).get(); page && page->ActiveInHierarchy()) return page;
  return nullptr;
}

}  // namespace

std::string StartButton(Engine& engine) {
  GameManager* gm = GameManager::_instance.get();
  if (!gm) return {};
  const GameObject* top = TopLevelPage(*gm);
  if (top && top == gm->pausePage.get())
    return TapNamed(engine, "ResumeClick", top) ? "ResumeClick" : "";
  return PauseLevel(engine) ? "PauseClick" : "";
}

bool PauseLevel(Engine& engine) {
  GameManager* gm = GameManager::_instance.get();
  return gm && !TopLevelPage(*gm) && gm->CanPause() && TapNamed(engine, "PauseClick");
}

}  // namespace tethered
