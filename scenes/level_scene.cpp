// The level scene "InGame": the course of the chosen level from its file, the player's vehicles
// and the computer vehicles, the chain, the interface, and the components that run the level.
// The world is built by scenes/level_world.cpp; this file wires it to the pages and the manager.
#include <functional>
#include <string>

#include "frontend/level_selection.h"
#include "level/game_manager.h"
#include "level/lc_effect.h"
#include "level/level_data.h"
#include "level/level_result.h"
#include "level/save_point.h"
#include "level/thunder_storm.h"
#include "platform/physics.h"
#include "scenes/content.h"
#include "scenes/level_dressing.h"
#include "scenes/level_file.h"
#include "scenes/level_hazards.h"
#include "scenes/level_pages.h"
#include "scenes/level_props.h"
#include "scenes/level_scene.h"
#include "scenes/level_world.h"
#include "scenes/scenes.h"
#include "scenes/sound_bank.h"

namespace tethered::scenes {

LevelSceneOptions& LevelSceneTestMode() {
  static LevelSceneOptions options;
  return options;
}

namespace {

// Leaves a scene that cannot be built for the menu, from its first frame.
class BackToMenu : public Component {
 public:
  void Start() override { engine().LoadScene(kMenuSceneName); }
  bool WantsUpdate() const override { return false; }
};

// The level the scene is built for: the test level when started without the menu, else the
// level selection's choice (as GameManager decides).
int ChosenLevel() {
  const LevelSceneOptions& t = LevelSceneTestMode();
  if (t.enabled && !GameManager::cameFromMenu) return t.level;
  if (auto* l = LevelSelection::_instance.get()) return l->levelNumber;
  return 0;
}

// The chosen level's file, or null (said in the log and the event trace) when it cannot be played.
const LevelFile* PlayableFile(Engine& e, const GameContent& content, int levelNumber) {
  const LevelEntry* entry = content.levels.At(levelNumber);
  if (entry && entry->file) {
    for (const std::string& w : entry->file->warnings) e.Get<Log>().Warning(w);
    return &*entry->file;
  }
  const std::string error = entry ? entry->error
                                  : LevelFileName(levelNumber) + ": no such level; there are " +
                                        std::to_string(content.levels.Count()) + " levels";
  e.Get<Log>().Error("Level " + std::to_string(levelNumber) + " cannot be played: " + error +
                     "; back to the menu");
  e.Get<EventLog>().Emit("levelerror", {{"level", levelNumber}, {"error", error}});
  return nullptr;
}

// The theme table of GameManager: each theme's levels, in the themes' order, and a last row for
// levels whose theme is unknown (they get the stand-in look).
std::vector<GameManager::ThemeRow> ThemeTableOf(const GameContent& content) {
  std::vector<GameManager::ThemeRow> rows;
  GameManager::ThemeRow unknown{StandInTheme().list, {}, StandInTheme().sky, StandInTheme().fog};
  for (const Theme& t : content.themes.themes) rows.push_back({t.list, {}, t.sky, t.fog});
  for (int n = 1; n <= content.levels.Count(); ++n) {
    const LevelFile* f = content.levels.File(n);
    if (!f) continue;
    const Theme* t = content.themes.Find(f->theme);
    (t ? rows[static_cast<size_t>(t - content.themes.themes.data())] : unknown).levels.push_back(n);
  }
  if (!unknown.levels.empty()) rows.push_back(std::move(unknown));
  return rows;
}

Ref<GameObject> RefTo(GameObject* o) { return o ? o->ref() : Ref<GameObject>{}; }
template <class T>
Ref<T> RefTo(T* c) {
  return c ? c->template refAs<T>() : Ref<T>{};
}

// A button's operation on the scene's one T, when there is one.
template <class T>
std::function<void()> On(Engine& e, void (T::*op)()) {
  return [&e, op] {
    if (T* t = e.Find<T>()) (t->*op)();
  };
}

LevelPageActions Operations(Engine& e) {
  return {.HideInstruction_1 = On(e, &GameManager::HideInstruction_1),
          .HideInstruction_2 = On(e, &GameManager::HideInstruction_2),
          .PauseClick = On(e, &GameManager::PauseClick),
          .ResumeClick = On(e, &GameManager::ResumeClick),
          .HomeClick = On(e, &GameManager::HomeClick),
          .PauseRetryClick = On(e, &GameManager::PauseRetryClick),
          .RetryClick = On(e, &LevelFail::RetryClick),
          .NextBtnClick = On(e, &LevelComplete::NextBtnClick),
          .doubleCoins = On(e, &LevelComplete::doubleCoins),
          .WatchVideoAndContinue = On(e, &GameManager::WatchVideoAndContinue),
          .ClosePreLevelPopUp = On(e, &GameManager::ClosePreLevelPopUp),
          .FailHomeClick = On(e, &GameManager::HomeClick)};
}

// The result pages' components, with the labels they write.
void AddResultPages(const LevelPages& pages) {
  auto& complete = pages.levelCompletePage->AddComponent<LevelComplete>();
  complete.totalCoinsText = RefTo(pages.completeTotalCoinsText);
  complete.levelRewardTxt = RefTo(pages.levelRewardTxt);
  complete.totalScoreTxt = RefTo(pages.totalScoreTxt);
  if (pages.doubleCoinsPopup) pages.doubleCoinsPopup->AddComponent<DoubleMyCoinsPopUP>();
  auto& fail = pages.levelFailPage->AddComponent<LevelFail>();
  fail.totalCoinsText = RefTo(pages.failTotalCoinsText);
  fail.headingTxt = RefTo(pages.failHeadingTxt);
  fail.reasonTxt = RefTo(pages.failReasonTxt);
  fail.adviceTxt = RefTo(pages.failAdviceTxt);
  auto& prefail = pages.preLevelFailPage->AddComponent<PreLevelFail>();
  prefail.continueBtn = RefTo(pages.continueBtn);
  prefail.youCrashed = RefTo(pages.youCrashed);
  prefail.timeUp = RefTo(pages.timeUp);
}

GameManagerPages ManagerPagesOf(const LevelPages& p) {
  return {.screenFader = RefTo(p.screenFader),
          .instruction_1 = RefTo(p.instruction_1),
          .instruction_2 = RefTo(p.instruction_2),
          .levelCompletePage = RefTo(p.levelCompletePage),
          .levelFailPage = RefTo(p.levelFailPage),
          .pausePage = RefTo(p.pausePage),
          .preLevelFailPage = RefTo(p.preLevelFailPage),
          .outOfTimeTxt = RefTo(p.outOfTimeTxt),
          .totalCoins = RefTo(p.totalCoins),
          .help = RefTo(p.help),
          .handHelp = RefTo(p.handHelp),
          .countDownTxt = RefTo(p.countDownTxt),
          .aiSpeedTxtDescription = RefTo(p.aiSpeedTxtDescription),
          .controls = RefTo(p.controls),
          .loading = RefTo(p.loading)};
}

// The manager, then the chain; the manager gets its pages, the world it picks from, the tables
// the level files fix and the test mode.
void AddGameManager(Engine& e, LevelWorld& world, const LevelPages& pages,
                    const GameContent& content, const LevelFile& file) {
  GameObject& managerObj = e.CreateObject("GameManager");
  auto& m = managerObj.AddComponent<GameManager>();
  if (file.storm) managerObj.AddComponent<ThunderStorm>();
  BuildWorldChain(e, world);
  m.pages() = ManagerPagesOf(pages);
  m.levels = world.levels;
  m.player_Vehicle = world.playerVehicles;
  m.ai_Vehicle = world.aiVehicles;
  m.playBgSound = world.music;
  m.chainJointLeft = world.chain.left->ref();
  m.chainJointRight = world.chain.right->ref();
  m.chain = world.chain.root->ref();
  m.myCamera = world.cameraRig.camera->ref();
  m.themeTable = ThemeTableOf(content);
  for (int n = 1; n <= content.levels.Count(); ++n) {
    const LevelFile* f = content.levels.File(n);
    m.levelReward.push_back(f ? f->levelReward : 0);
    m.aiSpeedTable.push_back(f ? f->aiSpeed : 0);
  }
  const LevelSceneOptions& t = LevelSceneTestMode();
  m.isTesting = t.enabled;
  m.testingLevel = t.level;
  m.testing_PlayerVehicle = t.vehicle;
  m.testing_aiVehicle = t.aiVehicle;
}

}  // namespace

void BuildLevelScene(Engine& e, const GameContent& content) {
  const int levelNumber = ChosenLevel();
  const LevelFile* file = PlayableFile(e, content, levelNumber);
  if (!file) {
    e.CreateObject("BackToMenu").AddComponent<BackToMenu>();
    return;
  }
  const Theme& theme = content.themes.For(file->theme, e.Get<Log>());

  Physics::IgnoreLayerCollision(e, kLinkLayer, kLinkLayer);
  Physics::IgnoreLayerCollision(e, kLinkLayer, kVehicleLayer);
  Physics::SetSolverIterations(e, 50);
  LevelWorld world = BuildLevelWorld(e, content, levelNumber, *file, theme);

  LevelPages pages = BuildLevelPages(e, Operations(e));
  if (pages.countDownTxt) AddCountDownSound(e, pages.countDownTxt->gameObject());
  if (pages.timeToReachText) pages.timeToReachText->text = FormatClock(file->timeToReach);
  AddResultPages(pages);

  world.dressing.pages = &pages;
  world.dressing.course = &world.course;
  MapIcons icons = DressLevelScene(e, world.cameraRig, world.dressing);
  if (world.played) BuildLevelProps(e, *world.played, world.course, file->props, icons);
  if (world.played) BuildLevelHazards(e, *world.played, world.course, file->hazards, file->aiSpeed);

  GameObject& celebration = e.CreateObject("LCEffect");
  auto& fx = celebration.AddComponent<LCEffect>();
  for (GameObject* o : pages.celebration) fx.levelCompleteEffect.push_back(o->ref());
  if (world.played)
    if (auto* clock = world.played->GetComponent<LevelData>(); clock && pages.timeToReachText)
      clock->timeToReachText = pages.timeToReachText->refAs<Text>();

  AddGameManager(e, world, pages, content, *file);
}

}  // namespace tethered::scenes
