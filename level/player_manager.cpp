/*
 * Decides two ways a run can end: entering a trigger tagged LC completes the level, and hitting an
 * object tagged Ground registers a crash. Both paths first check the shared outcome flags, then
 * set their own, log the outcome and leave the page to GameManager through a delayed call.
 */
#include "level/player_manager.h"

#include "level/chain_link.h"
#include "level/game_manager.h"
#include "level/lc_effect.h"
#include "level/level_events.h"
#include "level/save_point.h"

namespace tethered {

bool PlayerManager::isCollided = false;

void PlayerManager::Start() {
  if (auto* car = gameObject().GetComponent<VehicleController>())
    rccController = car->refAs<VehicleController>();
  // Being static, the flag would otherwise carry a crash over from the previous level and block
  // the next one from registering.
  isCollided = false;
}

void PlayerManager::OnTriggerEnter(Collider& other) {
  if (other.gameObject().Tag() != "LC") return;
  GameManager* gm = GameManager::_instance.get();
  // A second touch of the same finish decides nothing new.
  if (!gm || gm->isPreLevelFail || gm->isLevelComplete) return;
  // Set before the one-second delay, so that a crash or a clock tick in that second finds the
  // level already won.
  gm->isLevelComplete = true;
  EmitOutcome(engine(), "complete");
  if (auto* fx = LCEffect::_instance.get()) fx->ShowLevelCompleteEffect();
  gm->Invoke("LevelComplete", 1);
}

void PlayerManager::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject || collision.gameObject->Tag() != "Ground") return;
  RegisterCrash(engine());
}

void PlayerManager::RegisterCrash(Engine& engine) {
  GameManager* gm = GameManager::_instance.get();
  // A run already decided (a torn chain, the clock) is not decided again by the fall that follows.
  if (!gm || gm->isLevelComplete || isCollided) return;
  if (gm->isLevelFail || gm->isPreLevelFail || ChainLink::isLevelFail) return;
  // Ground contacts can repeat during the two-second wait; this flag keeps them from logging and
  // scheduling again.
  isCollided = true;
  EmitOutcome(engine, "crash");
  // The choice is made at impact: a save point collected during the wait does not change which
  // popup opens.
  gm->Invoke(SavePointHandler::HasSavePoint() ? "ShowPrefailPopUp" : "ShowLevelFailPopUp", 2);
}

void PlayerManager::StopCar() {
  if (auto* car = rccController.get()) car->controlEnabled = false;
}

void PlayerManager::StartCar() {
  if (auto* car = rccController.get()) car->controlEnabled = true;
}

}  // namespace tethered
