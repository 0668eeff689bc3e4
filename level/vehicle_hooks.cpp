#include "level/vehicle_hooks.h"

#include "frontend/menu.h"
#include "level/game_manager.h"
#include "platform/vehicle.h"

namespace tethered {

void InstallVehicleHooks(Engine& engine) {
  VehicleHooks& hooks = VehicleSystem::Of(engine).hooks;
  // In the menu scene the computer drivers need no start signal.
  hooks.aiMayDrive = [] {
    if (Menu::_instance) return true;
    GameManager* gm = GameManager::_instance.get();
    return gm && gm->startAiController;
  };
  hooks.enableAiControls = [] {
    if (Menu::_instance) return;
    if (GameManager* gm = GameManager::_instance.get(); gm && !gm->startAiController)
      gm->EnableAiControlls();
  };
  hooks.setReverse = [](bool reverse) {
    if (GameManager* gm = GameManager::_instance.get()) gm->isReverse = reverse;
  };
  // In a level, driving starts with the on-screen controls: a key held through the instruction
  // page or the count-down neither moves the car nor starts the computer driver.
  hooks.playerMayDrive = [] {
    GameManager* gm = GameManager::_instance.get();
    return !gm || (gm->controls && gm->controls->ActiveInHierarchy());
  };
}

}  // namespace tethered
