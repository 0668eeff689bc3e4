#pragma once
// A level of the real "InGame" scene, entered as the menu enters it or in the developers' test
// mode, with helpers to reach its parts and to wait in game time.
#include <functional>
#include <string>

#include "frontend/level_selection.h"
#include "frontend/upgrade.h"
#include "level/chain_link.h"
#include "level/game_manager.h"
#include "level/level_data.h"
#include "level/player_manager.h"
#include "level/save_point.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"
#include "tests/fixture/game_harness.h"

namespace tethered::testing {

class LevelRun {
 public:
  GameHarness game;

  // Boots to the menu, then enters `level` as choosing it in the level selection does.
  void EnterFromMenu(int level, int carIndex = 0, bool testModeSet = false) {
    game.BootToMenu();
    if (testModeSet) scenes::LevelSceneTestMode().enabled = true;
    Prefs& p = game.engine().Get<Prefs>();
    if (p.GetInt("levelUnlocked") < level) p.SetInt("levelUnlocked", level);
    // Through the garage to the level selection, as a player goes.
    game.Press("Play");
    game.Run(0.5);
    game.Press("CarSelect");
    game.Run(0.5);
    Upgrade::_instance.get()->carIndex = carIndex;
    LevelSelection::_instance.live()->SelectLevel(level);
    game.Frames(1);
  }
  // Starts the level scene directly, without the menu.
  void EnterTestMode(int level, int vehicle = 1) {
    auto& t = scenes::LevelSceneTestMode();
    t.enabled = true;
    t.level = level;
    t.vehicle = vehicle;
    game.engine().LoadSceneNow(scenes::kLevelScene);
  }

  GameManager& gm() { return *GameManager::_instance.get(); }
  LevelData& clock() { return *LevelData::_instance.get(); }
  GameObject& body() { return *gm().PlayerBody(); }
  Text* Label(const std::string& name) {
    GameObject* o = game.FindAny(name);
    return o ? o->GetComponent<Text>() : nullptr;
  }
  bool Shown(const Ref<GameObject>& o) const { return o && o->ActiveInHierarchy(); }
  double Now() { return game.engine().time().time; }

  // Runs frames until `done` holds or `seconds` of game time have passed; true when it held.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    double until = Now() + seconds;
    while (Now() < until) {
      if (done()) return true;
      game.Frames(1);
    }
    return done();
  }
  // Waits for the first instruction page and dismisses it.
  void DismissInstruction() {
    RunUntil([&] { return Shown(gm().instruction_1); }, 3);
    game.Press("HideInstruction_1");
    game.Frames(1);
  }
  // Puts the player's body above the ground beside the course, so it falls and crashes.
  void DropOffTheCourse() {
    Vec3 p = body().transform().Position();
    body().transform().SetPosition(p - body().transform().Right() * 30);
  }
  // Takes the joints off one link of the chain, as the physics removes a joint that breaks;
  // returns the link.
  GameObject& TearChain() {
    GameObject* link = game.FindAny("Link6");
    for (Joint* j : link->GetComponents<Joint>()) game.engine().Destroy(*j);
    return *link;
  }
  // Takes the chain out of play: no links hold and nothing counts them, so the crash and course
  // rules can be seen alone.
  void Unchain() {
    GameObject* chain = game.FindAny("Chain");
    game.engine().Destroy(*chain->GetComponent<ChainLink>());
    for (GameObject* l : chain->Children())
      for (Joint* j : l->GetComponents<Joint>()) game.engine().Destroy(*j);
  }
  // Moves the player's body onto a save point's trigger, as driving through it does.
  void TouchSavePoint(GameObject& save) {
    body().transform().SetPosition(save.transform().Position());
    body().transform().SetRotation(save.transform().Rotation());
  }
};

}  // namespace tethered::testing
