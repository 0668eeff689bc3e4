/*
 * Moves the orbit anchor to the player's body before showing it, or shows it where it stands when
 * there is no body; disabling hides it.
 */
#include "camera/level_fail_view.h"

#include "level/game_manager.h"

namespace tethered {

void LevelFailView::OnEnable() {
  GameObject* anchor = orbitAnchor.get();
  if (!anchor) return;
  GameManager* gm = GameManager::_instance.get();
  if (GameObject* body = gm ? gm->PlayerBody() : nullptr)
    anchor->transform().SetPosition(body->transform().Position());
  anchor->SetActive(true);
}

void LevelFailView::OnDisable() {
  if (GameObject* anchor = orbitAnchor.get()) anchor->SetActive(false);
}

}  // namespace tethered
