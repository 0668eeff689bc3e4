/*
 * Puts a yes-or-no question between the back action and the end of the game. BackOrAskToQuit lets
 * GoBack handle the press first, and turns to the registered prompt only when that returns an
 * empty name. The popup's active state is the only record of an open question, so Ask, No and
 * Asking all work through it.
 */
#include "frontend/quit_prompt.h"

#include "audio/audio_clip_manager.h"
#include "platform/application.h"
#include "shell/back_navigation.h"
#include "shell/page_handler.h"

namespace tethered {

void QuitPrompt::Awake() {
  engine().Provide(refAs<QuitPrompt>());
  if (GameObject* p = popup.get()) p->SetActive(false);
}

bool QuitPrompt::CanAsk() const {
  const PageHandler* pages = PageHandler::_instance.get();
  if (!pages || Asking()) return false;
  auto shown = [](const Ref<GameObject>& o) { return o && o->ActiveInHierarchy(); };
  return shown(pages->menuPage) && !shown(pages->upgradePage) &&
         !shown(pages->levelSelectionPage) && !shown(pages->storePage) &&
         !shown(pages->settingsPages);
}

bool QuitPrompt::Asking() const {
  const GameObject* p = popup.get();
  return p && p->ActiveInHierarchy();
}

void QuitPrompt::Ask() {
  if (!CanAsk()) return;
  if (GameObject* p = popup.get()) p->SetActive(true);
}

void QuitPrompt::Yes() {
  AudioClipManager::PlaySlot(2);
  RequestQuit(engine());
}

void QuitPrompt::No() {
  AudioClipManager::PlaySlot(2);
  if (GameObject* p = popup.get()) p->SetActive(false);
}

std::string BackOrAskToQuit(Engine& engine) {
  std::string tapped = GoBack(engine);
  if (!tapped.empty()) return tapped;
  QuitPrompt* q = QuitPrompt::_instance.get();
  // Ask reports nothing back, so CanAsk is tested here first; otherwise a refused press would
  // still return "QuitPrompt".
  if (!q || !q->CanAsk()) return {};
  q->Ask();
  return "QuitPrompt";
}

}  // namespace tethered
