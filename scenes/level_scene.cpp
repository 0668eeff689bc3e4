// The level scene "InGame": the course of the chosen level from its file, the player's vehicles
// and the computer vehicles, the chain, the interface, and the components that run the level.
#include <algorithm>
#include <string>

#include "audio/audio_clip_manager.h"
#include "frontend/level_selection.h"
#include "frontend/upgrade.h"
#include "level/ai_manager.h"
#include "level/course_info.h"
#include "level/game_manager.h"
#include "level/lc_effect.h"
#include "level/level_data.h"
#include "level/level_result.h"
#include "level/save_point.h"
#include "level/thunder_storm.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/render_settings.h"
#include "platform/vehicle.h"
#include "scenes/content.h"
#include "scenes/course_builder.h"
#include "scenes/level_dressing.h"
#include "scenes/level_file.h"
#include "scenes/level_pages.h"
#include "scenes/level_props.h"
#include "scenes/level_scene.h"
#include "scenes/level_sounds.h"
#include "scenes/level_vehicles.h"
#include "scenes/scenes.h"
#include "scenes/sound_bank.h"

namespace tethered::scenes {

LevelSceneOptions& LevelSceneTestMode() {
  static LevelSceneOptions options;
  return options;
}

namespace {

constexpr float kRoadEdgeMargin =
    0.3f;  // the computer vehicle never steps aside closer to the edge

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

StartFrame FrameOf(const RoadFrame& f) { return {f.centre, f.forward, f.right, f.up}; }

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

}  // namespace

void BuildLevelScene(Engine& e, const GameContent& content) {
  const int levelNumber = ChosenLevel();
  const int levelCount = content.levels.Count();
  const LevelEntry* entry = content.levels.At(levelNumber);
  if (!entry || !entry->file) {
    const std::string error = entry ? entry->error
                                    : LevelFileName(levelNumber) + ": no such level; there are " +
                                          std::to_string(levelCount) + " levels";
    e.log().Error("Level " + std::to_string(levelNumber) + " cannot be played: " + error +
                  "; back to the menu");
    e.events().Emit("levelerror", {{"level", levelNumber}, {"error", error}});
    e.CreateObject("BackToMenu").AddComponent<BackToMenu>();
    return;
  }
  const LevelFile& file = *entry->file;
  for (const std::string& w : file.warnings) e.log().Warning(w);
  const Theme& theme = content.themes.For(file.theme, e.log());

  Physics::IgnoreLayerCollision(e, kLinkLayer, kLinkLayer);
  Physics::IgnoreLayerCollision(e, kLinkLayer, kVehicleLayer);
  Physics::SetSolverIterations(e, 50);

  GameObject& sounds = e.CreateObject("AudioClipManager");
  std::vector<ClipRef> slots = LevelSlots(e, theme.music);
  ClipRef music = slots.empty() ? nullptr : slots[0];
  auto& clips = sounds.AddComponent<AudioClipManager>();
  clips.Sounds = std::move(slots);
  clips.duckingSlots = kLevelDuckingSlots;

  GameObject& sun = e.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>().intensity = 1.1f;

  LevelCameraRig cameraRig = BuildLevelCamera(e);
  GameObject& camObj = *cameraRig.camera;

  // The levels: the chosen one is built from its file, the others stay empty.
  std::vector<Ref<GameObject>> levels;
  GameObject* played = nullptr;
  BuiltCourse course;
  for (int n = 1; n <= levelCount; ++n) {
    GameObject& level = e.CreateObject("Level" + std::to_string(n));
    levels.push_back(level.ref());
    if (n == levelNumber) {
      course = BuildCourse(e, level, file, theme);
      auto& clock = level.AddComponent<LevelData>();
      clock.timeToReach = file.timeToReach;
      auto& info = level.AddComponent<CourseInfo>();
      info.centreLine = course.centreLine;
      info.length = course.length;
      info.laneOffset = kLaneOffset;
      played = &level;
    }
    level.SetActive(false);
  }
  StartFrame start = FrameOf(course.start);

  // The computer driver's path for each level: the right lane of the course.
  GameObject& aiPaths = e.CreateObject("AIController");
  auto& aiController = aiPaths.AddComponent<AIController>();
  for (int n = 1; n <= levelCount; ++n) {
    GameObject& path = e.CreateObject("AiPath" + std::to_string(n), &aiPaths);
    if (n == levelNumber) path.AddComponent<DrivePath>().points = course.LanePath(kLaneOffset);
    path.SetActive(false);
    aiController.ai.push_back(path.ref());
  }

  // Vehicles: the garage's thirty, and the computer's.
  std::vector<Ref<GameObject>> playerVehicles;
  DressingInputs dressing;
  for (size_t i = 0; i < content.vehicles.garage.size(); ++i) {
    const VehicleEntry& v = content.vehicles.garage[i];
    GameObject& player = BuildPlayerEntry(e, "PlayerVehicle" + std::to_string(i + 1), v.look,
                                          DesignForLook(v.look, v.design));
    playerVehicles.push_back(player.ref());
    if (GameObject* body = player.Child(0)) AddPlayerSounds(e, *body);
    dressing.playerBodies.push_back(player.Child(0));
    dressing.playerLooks.push_back(v.look);
  }
  std::vector<Ref<GameObject>> aiVehicles;
  // Room beside the computer's lane at the course's narrowest, for making way for the player.
  float narrowest = course.frames.empty() ? 0 : course.frames.front().width;
  for (const RoadFrame& f : course.frames) narrowest = std::min(narrowest, f.width);
  for (size_t j = 0; j < content.vehicles.computer.size(); ++j) {
    const VehicleLook& look = content.vehicles.computer[j].look;
    VehicleDesign design = DesignForLook(look, content.vehicles.computer[j].design);
    GameObject& computer =
        BuildComputerEntry(e, "AiVehicle" + std::to_string(j + 1), look, design, start);
    if (auto* driver = computer.GetComponent<AIDriver>())
      driver->sideRoom =
          std::max(0.0f, narrowest / 2 - kLaneOffset - design.size.x / 2 - kRoadEdgeMargin);
    aiVehicles.push_back(computer.ref());
    AddComputerSounds(e, computer, &camObj);
    dressing.computerBodies.push_back(&computer);
    dressing.computerLooks.push_back(look);
  }

  GameObject& saves = e.CreateObject("SavePointHandler");
  saves.AddComponent<SavePointHandler>();
  for (GameObject* sp : course.savePoints) {
    auto& point = sp->AddComponent<SavePoint>();
    // The marker bobs along its parent's Z: a pivot turns that axis upwards.
    if (GameObject* sprite = sp->FindChild("Sprite")) {
      GameObject& pivot = e.CreateObject("SpritePivot", sp);
      pivot.transform().SetLocalPosition(sprite->transform().LocalPosition());
      pivot.transform().SetLocalRotation(Quat::AngleAxis(-90, {1, 0, 0}));
      sprite->SetParent(&pivot, true);
      point.savepointSprite = sprite->ref();
    }
  }

  // The interface; its buttons reach the components through their class-wide instances.
  LevelPageActions actions;
  auto gm = [](void (GameManager::*op)()) {
    return [op] {
      if (auto* g = GameManager::_instance.get()) (g->*op)();
    };
  };
  actions.HideInstruction_1 = gm(&GameManager::HideInstruction_1);
  actions.HideInstruction_2 = gm(&GameManager::HideInstruction_2);
  actions.PauseClick = gm(&GameManager::PauseClick);
  actions.ResumeClick = gm(&GameManager::ResumeClick);
  actions.HomeClick = gm(&GameManager::HomeClick);
  actions.PauseRetryClick = gm(&GameManager::PauseRetryClick);
  actions.WatchVideoAndContinue = gm(&GameManager::WatchVideoAndContinue);
  actions.ClosePreLevelPopUp = gm(&GameManager::ClosePreLevelPopUp);
  actions.FailHomeClick = gm(&GameManager::HomeClick);
  actions.RetryClick = [] {
    if (auto* f = LevelFail::_instance.get()) f->RetryClick();
  };
  actions.NextBtnClick = [] {
    if (auto* c = LevelComplete::_instance.get()) c->NextBtnClick();
  };
  actions.doubleCoins = [] {
    if (auto* c = LevelComplete::_instance.get()) c->doubleCoins();
  };
  LevelPages pages = BuildLevelPages(e, actions);
  if (pages.countDownTxt) AddCountDownSound(e, pages.countDownTxt->gameObject());
  if (pages.timeToReachText) pages.timeToReachText->text = FormatClock(file.timeToReach);

  auto& complete = pages.levelCompletePage->AddComponent<LevelComplete>();
  complete.totalCoinsText =
      pages.completeTotalCoinsText ? pages.completeTotalCoinsText->refAs<Text>() : Ref<Text>{};
  if (pages.levelRewardTxt) complete.levelRewardTxt = pages.levelRewardTxt->refAs<Text>();
  if (pages.totalScoreTxt) complete.totalScoreTxt = pages.totalScoreTxt->refAs<Text>();
  if (pages.doubleCoinsPopup) pages.doubleCoinsPopup->AddComponent<DoubleMyCoinsPopUP>();
  auto& fail = pages.levelFailPage->AddComponent<LevelFail>();
  if (pages.failTotalCoinsText) fail.totalCoinsText = pages.failTotalCoinsText->refAs<Text>();
  if (pages.failHeadingTxt) fail.headingTxt = pages.failHeadingTxt->refAs<Text>();
  if (pages.failReasonTxt) fail.reasonTxt = pages.failReasonTxt->refAs<Text>();
  if (pages.failAdviceTxt) fail.adviceTxt = pages.failAdviceTxt->refAs<Text>();
  auto& prefail = pages.preLevelFailPage->AddComponent<PreLevelFail>();
  if (pages.continueBtn) prefail.continueBtn = pages.continueBtn->ref();
  if (pages.youCrashed) prefail.youCrashed = pages.youCrashed->ref();
  if (pages.timeUp) prefail.timeUp = pages.timeUp->ref();

  dressing.pages = &pages;
  dressing.course = &course;
  MapIcons icons = DressLevelScene(e, cameraRig, dressing);
  if (played) BuildLevelProps(e, *played, course, file.props, icons);

  GameObject& celebration = e.CreateObject("LCEffect");
  auto& fx = celebration.AddComponent<LCEffect>();
  for (GameObject* o : pages.celebration) fx.levelCompleteEffect.push_back(o->ref());

  if (played)
    if (auto* clock = played->GetComponent<LevelData>(); clock && pages.timeToReachText)
      clock->timeToReachText = pages.timeToReachText->refAs<Text>();

  // The manager comes before the chain, so the chain's ends are fastened before it counts them.
  GameObject& managerObj = e.CreateObject("GameManager");
  auto& m = managerObj.AddComponent<GameManager>();
  if (file.storm) managerObj.AddComponent<ThunderStorm>();
  LevelChain chain = BuildLevelChain(e, start);
  AddChainSounds(e, *chain.root);
  m.levels = levels;
  m.player_Vehicle = playerVehicles;
  m.ai_Vehicle = aiVehicles;
  if (pages.screenFader) m.screenFader = pages.screenFader->refAs<Image>();
  auto ref = [](GameObject* o) { return o ? o->ref() : Ref<GameObject>{}; };
  auto text = [](Text* t) { return t ? t->refAs<Text>() : Ref<Text>{}; };
  m.instruction_1 = ref(pages.instruction_1);
  m.instruction_2 = ref(pages.instruction_2);
  m.levelCompletePage = ref(pages.levelCompletePage);
  m.levelFailPage = ref(pages.levelFailPage);
  m.pausePage = ref(pages.pausePage);
  m.preLevelFailPage = ref(pages.preLevelFailPage);
  m.outOfTimeTxt = text(pages.outOfTimeTxt);
  m.themeTable = ThemeTableOf(content);
  for (int n = 1; n <= levelCount; ++n) {
    const LevelFile* f = content.levels.File(n);
    m.levelReward.push_back(f ? f->levelReward : 0);
    m.aiSpeedTable.push_back(f ? f->aiSpeed : 0);
  }
  const LevelSceneOptions& t = LevelSceneTestMode();
  m.isTesting = t.enabled;
  m.testingLevel = t.level;
  m.testing_PlayerVehicle = t.vehicle;
  m.testing_aiVehicle = t.aiVehicle;
  m.totalCoins = text(pages.totalCoins);
  m.playBgSound = music;
  m.help = ref(pages.help);
  m.handHelp = ref(pages.handHelp);
  m.chainJointLeft = chain.left->ref();
  m.chainJointRight = chain.right->ref();
  m.countDownTxt = text(pages.countDownTxt);
  m.aiSpeedTxtDescription = text(pages.aiSpeedTxtDescription);
  m.controls = ref(pages.controls);
  m.loading = ref(pages.loading);
  m.chain = chain.root->ref();
  m.myCamera = camObj.ref();
}

}  // namespace tethered::scenes
