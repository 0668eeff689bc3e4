/*
 * Takes a level from the choice of vehicles to its outcome. Awake chooses and places the level and
 * the two vehicles; Start relies on that when it hangs the chain's ends on them and fastens the
 * joints. The start sequence then moves from page to page through delayed Invoke calls, whose
 * names must stand in the header's operations table, and ends in a countdown that shows the
 * controls. Outcome methods set or read shared flags that also block pausing, and a continue runs
 * in two halves: WatchVideoAndContinue freezes the pair and ResettingTrailers lets it go.
 */
#include "level/game_manager.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "audio/audio_clip_manager.h"
#include "frontend/labels.h"
#include "frontend/level_selection.h"
#include "frontend/upgrade.h"
#include "level/ai_manager.h"
#include "level/chain_link.h"
#include "level/level_data.h"
#include "level/level_events.h"
#include "level/player_manager.h"
#include "level/save_point.h"
#include "level/thunder_storm.h"
#include "platform/physics.h"
#include "platform/render_settings.h"
#include "platform/tween.h"
#include "platform/vehicle.h"
#include "shell/game_enum.h"
#include "shell/page_handler.h"

namespace tethered {

bool GameManager::cameFromMenu = false;
bool GameManager::isRetryClick = false;

namespace {

// One generator for the run. Scripted runs and tests start it from a fixed seed, so the computer
// vehicle drawn at each level start is the same for the same sequence of levels; a player's run
// starts it afresh.
constexpr uint32_t kDrawSeed = 20261223u;
std::mt19937& Draws() {
  static std::mt19937 rng(kDrawSeed);
  return rng;
}

}  // namespace

void GameManager::ResetDraws() { Draws().seed(kDrawSeed); }

void GameManager::SeedDraws(uint64_t seed) {
  // Both halves of the seed go in, or seeds differing only in their upper 32 bits would draw the
  // same vehicles.
  std::seed_seq seq{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
  Draws().seed(seq);
}

namespace {

// An index outside the list gives null, so callers may pass a level number less one unchecked:
// level 0 becomes -1 and finds nothing.
template <class T>
GameObject* At(const std::vector<Ref<T>>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(index)].get();
}

// Whole values print without decimals and others in short form: 60 gives "60", 62.5 gives "62.5".
// The 1e9 bound keeps the cast within int's range.
std::string ShortNumber(float v) {
  char buf[32];
  if (std::floor(v) == v && std::fabs(v) < 1e9f)
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
  else
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

void ShowText(const Ref<Text>& t, bool shown) {
  if (auto* p = t.get()) p->gameObject().SetActive(shown);
}

}  // namespace

int GameManager::PlayedLevel() const {
  if (isTesting) return testingLevel;
  if (auto* l = LevelSelection::_instance.get()) return l->levelNumber;
  // Level numbers start at 1, so 0 means no level and matches no entry in the level or speed
  // tables.
  return 0;
}

GameObject* GameManager::PlayerBody() const {
  GameObject* v = myVehicle.get();
  return v ? v->Child(0) : nullptr;
}

void GameManager::Awake() {
  // Coming from the menu overrides the scene's test switch. This has to precede ChooseAndPlace,
  // which branches on isTesting and asks PlayedLevel.
  if (cameFromMenu) isTesting = false;
  engine().Provide(refAs<GameManager>());
  UpdateCoinText();
  // HELP is kept as text: "false" until the first-run help has been shown to its end, then "true".
  // Writing it here means the comparisons in the start sequence always find one of the two on a
  // first run.
  if (!engine().Get<Prefs>().HasKey("HELP")) engine().Get<Prefs>().SetString("HELP", "false");
  ChooseAndPlace();
  Show(controls, false);
  Show(loading, false);
}

void GameManager::ChooseAndPlace() {
  Log& log = engine().Get<Log>();
  if (isTesting) {
    // Test mode switches every level off first, so that only the one under test is active once it
    // is switched on below.
    for (auto& l : levels)
      if (auto* o = l.get()) o->SetActive(false);
    myLevel = At(levels, testingLevel - 1) ? At(levels, testingLevel - 1)->ref() : nullptr;
    ApplyTheme(testingLevel);
    GameObject* pv = At(player_Vehicle, testing_PlayerVehicle - 1);
    GameObject* av = At(ai_Vehicle, testing_aiVehicle - 1);
    myVehicle = pv ? pv->ref() : nullptr;
    aiVehicle = av ? av->ref() : nullptr;
  } else if (cameFromMenu) {
    // The garage index counts from 0 and is used as it is, unlike the test vehicle numbers above,
    // which count from 1 and need the -1.
    int carIndex = Upgrade::_instance ? Upgrade::_instance.get()->carIndex : 0;
    int levelNumber = PlayedLevel();
    GameObject* pv = At(player_Vehicle, carIndex);
    myVehicle = pv ? pv->ref() : nullptr;
    // An empty list would give the distribution an upper bound of -1, below its lower bound, which
    // is undefined behaviour.
    if (!ai_Vehicle.empty()) {
      std::uniform_int_distribution<int> pick(0, static_cast<int>(ai_Vehicle.size()) - 1);
      GameObject* av = At(ai_Vehicle, pick(Draws()));
      aiVehicle = av ? av->ref() : nullptr;
    }
    GameObject* lv = At(levels, levelNumber - 1);
    myLevel = lv ? lv->ref() : nullptr;
    ApplyTheme(levelNumber);
  }
  // With neither test mode nor the menu flag, the references keep what they held before. A missing
  // one is only logged; each use below checks its own, so whatever was found is still switched on
  // and placed.
  if (!myVehicle || !aiVehicle || !myLevel) {
    log.Error("GameManager: the level, the player vehicle or the computer vehicle is missing");
  }
  if (auto* v = myVehicle.get()) v->SetActive(true);
  if (auto* v = aiVehicle.get()) v->SetActive(true);
  if (auto* v = myLevel.get()) v->SetActive(true);

  AiManager* ai = AiManager::_instance.get();
  GameObject* left = chainJointLeft.get();
  GameObject* right = chainJointRight.get();
  // The vehicles are brought to the chain's ends, not the ends to the vehicles. Start parents the
  // ends afterwards, so the chain keeps the length it was laid out with.
  if (auto* v = myVehicle.get(); v && left) {
    v->transform().SetPosition(left->transform().Position());
    v->transform().SetRotation(left->transform().Rotation());
  }
  if (auto* v = aiVehicle.get(); v && right) {
    Vec3 offset = ai ? ai->chainAttachPos : Vec3{};
    v->transform().SetPosition(right->transform().Position() + offset);
    v->transform().SetRotation(right->transform().Rotation());
  }
  if (GameObject* body = PlayerBody()) {
    // The camera is aimed only after both vehicles have been moved; snapping earlier would frame
    // the places they have just left.
    if (auto* cam = engine().FindObjectOfType<ChaseCamera>()) {
      cam->SetTarget(body);
      cam->SetPartner(aiVehicle.get());  // the chained pair is framed together
      cam->Snap();
    }
    // The computer driver leaves room for the player's vehicle rather than pushing into it.
    if (auto* v = aiVehicle.get())
      if (auto* driver = v->GetComponentInChildren<AIDriver>()) driver->keepClearOf = body->ref();
  }
  Invoke("AttachChainToChainHolder", 1);
  SetAiSpeed();
}

// A level that stands in no row leaves the sky and fog as they were.
void GameManager::ApplyTheme(int level) {
  RenderSettings& rs = engine().Get<RenderSettings>();
  // Every row to its end: were a level in two rows, the later would win.
  for (const ThemeRow& row : themeTable)
    for (int n : row.levels)
      if (n == level) {
        rs.sky = row.sky;
        rs.fogColor = row.fog;
      }
}

void GameManager::SetAiSpeed() {
  int level = PlayedLevel();
  // Level 3 reads entry 2. A level outside the table leaves aiSped as it was, and that value still
  // goes to the driver and the label.
  if (level >= 1 && level <= static_cast<int>(aiSpeedTable.size()))
    aiSped = aiSpeedTable[static_cast<size_t>(level - 1)];
  if (auto* v = aiVehicle.get())
    if (auto* driver = v->GetComponentInChildren<AIDriver>()) driver->maxSpeed = aiSped;
  SetLabel(aiSpeedTxtDescription,
           "Ai Speed is " + ShortNumber(aiSped) + " Maintain The Same Speed.");
}

void GameManager::Start() {
  // These are this object's flags; ChainLink has a separate static isLevelFail, which
  // ShowPrefailPopUp consults.
  isPreLevelFail = isLevelComplete = isLevelFail = startAiController = false;
  if (auto* clips = AudioClipManager::Instance()) {
    // Slot 0 must exist before the level's music is written into it.
    if (clips->Sounds.empty()) clips->Sounds.resize(1);
    clips->Sounds[0] = playBgSound;
    clips->Play(0);
  }
  isReverse = false;
  // Each end of the chain rides with its vehicle and is fastened to its body.
  GameObject* body = PlayerBody();
  // The end is parented before it is fastened, since Fasten places the joint where the end is.
  if (auto* left = chainJointLeft.get(); left && body) {
    left->SetParent(body, true);
    if (auto* rb = body->GetComponent<Rigidbody>())
      if (auto* end = left->GetComponent<ChainEnd>()) end->Fasten(*rb);
  }
  // The computer's end hangs on the vehicle's root object, while its joint goes to the Rigidbody
  // found in the vehicle's hierarchy.
  if (auto* right = chainJointRight.get(); right && aiVehicle) {
    right->SetParent(aiVehicle.get(), true);
    if (auto* rb = aiVehicle->GetComponentInChildren<Rigidbody>())
      if (auto* end = right->GetComponent<ChainEnd>()) end->Fasten(*rb);
  }

  PageHandler::Record(pageTypeEnum::ingame);
  Show(instruction_1, false);
  // A retry skips the instruction, the help and the countdown: the controls appear and the clock
  // starts at once.
  if (isRetryClick) {
    Show(controls, true);
    if (auto* clock = LevelData::_instance.get()) clock->StartTimer();
    return;
  }
  Invoke("ShowInstruction_1", 1);
}

void GameManager::UpdateCoinText() { SetLabel(totalCoins, std::to_string(StoredCoins(engine()))); }

// Called a second after placement; it moves the right end onto the computer vehicle's holder, and
// does nothing if the holder or either side is missing.
void GameManager::AttachChainToChainHolder() {
  AiManager* ai = AiManager::_instance.get();
  if (!ai || !ai->chainHolder || !chainJointRight) return;
  chainJointRight->transform().SetPosition(ai->chainHolder->transform().Position());
}

// ---------------------------------------------------------------- start sequence

void GameManager::ShowInstruction_1() { Show(instruction_1, true); }

// The countdown starts by one of two routes. With HELP "true" it starts here; with "false",
// ShowFirstHelp shows the help, the hand follows 3 s later and DisableAllStartHelp starts the
// countdown 6 s after that.
void GameManager::HideInstruction_1() {
  if (engine().Get<Prefs>().GetString("HELP") == "true") {
    ShowText(countDownTxt, true);
    StartRoutine(CountDown(0));
  }
  AudioClipManager::PlaySlot(2);
  Show(instruction_1, false);
  // Only the first press starts the level clock; it therefore already runs during the help and the
  // countdown.
  if (++clickIndex <= 1)
    if (auto* clock = LevelData::_instance.get()) clock->StartTimer();
  ShowFirstHelp();
}

void GameManager::ShowInstruction_2() { Show(instruction_2, true); }

void GameManager::HideInstruction_2() {
  AudioClipManager::PlaySlot(2);
  Show(instruction_2, false);
}

void GameManager::ShowFirstHelp() {
  if (engine().Get<Prefs>().GetString("HELP") != "false") return;
  Show(help, true);
  Invoke("ShowHandHelp", 3);
}

void GameManager::ShowHandHelp() {
  Show(handHelp, true);
  Invoke("DisableAllStartHelp", 6);
}

void GameManager::DisableAllStartHelp() {
  // Stored before the countdown, so the next level's instruction leads straight to it.
  engine().Get<Prefs>().SetString("HELP", "true");
  Show(help, false);
  Show(handHelp, false);
  ShowText(countDownTxt, true);
  StartRoutine(CountDown(0.5f));
}

// Each run handles one number and starts the next with a 1 s wait. From count 4 the label reads 3,
// 2, 1, and the fourth run, reaching 0, shows "GO.!" and ends the sequence.
Routine GameManager::CountDown(float waitTime) {
  co_await WaitForSeconds{waitTime};
  --count;
  Text* label = countDownTxt.get();
  if (!label) co_return;
  label->text = std::to_string(count);
  GameObject& o = label->gameObject();
  // The number shrinks while it fades. The zero-time tween delayed by 0.8 s sets the scale to 3,
  // and TextAlphaOne restores the opacity at 1 s for the next number.
  tween::ScaleTo(o, {{"x", 0}, {"y", 0}, {"time", 0.9}, {"easetype", "easeOutQuad"}});
  label->CrossFadeAlpha(0, 0.9f, true);
  tween::ScaleTo(o, {{"x", 3}, {"y", 3}, {"time", 0}, {"delay", 0.8}, {"easetype", "easeOutQuad"}});
  Invoke("TextAlphaOne", 1);
  if (count <= 0) {
    label->text = "GO.!";
    Show(controls, true);
    Invoke("OffCountDownText", 1);
    co_return;
  }
  StartRoutine(CountDown(1));
}

void GameManager::TextAlphaOne() {
  if (auto* t = countDownTxt.get()) t->CrossFadeAlpha(1, 0, true);
}

void GameManager::OffCountDownText() { ShowText(countDownTxt, false); }

// The fade in takes 0.5 s and the fade out begins at 1 s, so the screen stays covered for about
// half a second.
void GameManager::FadeScreenIn() {
  Image* fader = screenFader.get();
  if (!fader) return;
  fader->gameObject().SetActive(true);
  fader->CrossFadeAlpha(1, 0.5f, true);
  Invoke("FadeScreenOut", 1);
}

void GameManager::FadeScreenOut() {
  if (auto* fader = screenFader.get()) fader->CrossFadeAlpha(0, 0.5f, true);
}

// ---------------------------------------------------------------- outcomes

void GameManager::LevelComplete() {
  AudioClipManager::PlaySlot(6);
  Show(levelCompletePage, true);
  if (isTesting) return;
  Prefs& prefs = engine().Get<Prefs>();
  int unlocked = prefs.GetInt("levelUnlocked");
  // Only finishing the highest unlocked level opens another: with 5 unlocked, finishing level 3
  // writes nothing and finishing level 5 stores 6, up to the level count.
  if (unlocked > PlayedLevel()) return;
  // A hand-edited value below 1 must not be carried on into what the game writes.
  prefs.SetInt("levelUnlocked", std::clamp(unlocked + 1, 1, LevelCount()));
}

void GameManager::ShowPrefailPopUp() {
  // A finish reached while the crash was being decided stands; a torn chain cannot be continued
  // from, so its level-fail page comes instead.
  if (isLevelComplete || ChainLink::isLevelFail) return;
  AudioClipManager::PlaySlot(3);
  Show(preLevelFailPage, true);
  isPreLevelFail = true;
}

void GameManager::ShowLevelFailPopUp() {
  if (isLevelComplete) return;
  AudioClipManager::PlaySlot(3);
  isLevelFail = true;
  Show(levelFailPage, true);
}

void GameManager::WatchVideoAndContinue() {
  isLevelFail = false;
  isPreLevelFail = false;
  PlayerManager::isCollided = false;
  Show(preLevelFailPage, false);
  LevelData* clock = LevelData::_instance.get();
  if (clock) {
    clock->StartTimer();
    // A clock that ran out gets 40 s on top of the save point's time, otherwise it returns to that
    // time. With 25 stored, a timeout resumes at 65 and a crash at 25.
    if (clock->timeToReach <= 0)
      clock->timeToReach = SavePoint::timeWhenSavepointCollected + 40;
    else
      clock->timeToReach = SavePoint::timeWhenSavepointCollected;
  }
  ShowText(outOfTimeTxt, false);
  EmitOutcome(engine(), "continue");
  GameObject* body = PlayerBody();
  SavePointHandler* handler = SavePointHandler::_instance.get();
  GameObject* save = handler ? handler->lastSavePoint.get() : nullptr;
  if (!body) return;
  auto* car = body->GetComponent<VehicleController>();
  auto* rb = body->GetComponent<Rigidbody>();
  if (car) car->RepairNow();
  // The body is stopped and made weightless before it is moved, so it carries no speed from the
  // crash to the save point.
  if (rb) {
    rb->SetVelocity({});
    rb->SetAngularVelocity({});
    rb->SetUseGravity(false);
  }
  if (save) {
    body->transform().SetPosition(save->transform().Position());
    body->transform().SetRotation(save->transform().Rotation());
  }
  if (car) car->SetCurrentSpeedKmh(0);
  if (rb) rb->SetKinematic(true);
  // The computer vehicle and the chain come back beside the player; left where they were, the
  // chain would be torn at once and the continue would end in a failed level.
  if (save)
    if (auto* layout = chain ? chain->GetComponent<ChainLayout>() : nullptr)
      layout->LayAround(save->transform().Position(), save->transform().Rotation());
  // The body stays kinematic for 0.2 s; ResettingTrailers must follow, or the player's vehicle,
  // and the chain if it was laid anew, would remain frozen.
  Invoke("ResettingTrailers", 0.2f);
}

void GameManager::ResettingTrailers() {
  GameObject* body = PlayerBody();
  if (!body) return;
  if (auto* rb = body->GetComponent<Rigidbody>()) {
    rb->SetUseGravity(true);
    rb->SetKinematic(false);
  }
  if (auto* layout = chain ? chain->GetComponent<ChainLayout>() : nullptr) layout->Release();
}

// Turning down the continue leaves isPreLevelFail set, so CanPause keeps refusing.
void GameManager::ClosePreLevelPopUp() {
  AudioClipManager::PlaySlot(2);
  Show(preLevelFailPage, false);
  Show(levelFailPage, true);
}

// ---------------------------------------------------------------- pause page

bool GameManager::CanPause() const {
  if (isLevelComplete || isLevelFail || isPreLevelFail) return false;
  // ActiveInHierarchy also takes account of parents, so a page under a hidden parent does not
  // block pausing; an unset page is skipped.
  for (const Ref<GameObject>* page :
       {&instruction_1, &instruction_2, &help, &handHelp, &preLevelFailPage, &levelCompletePage,
        &levelFailPage, &pausePage, &loading})
    if (const GameObject* o = page->get(); o && o->ActiveInHierarchy()) return false;
  return true;
}

void GameManager::PauseClick() {
  if (!CanPause()) return;
  AudioClipManager::PlaySlot(2);
  Show(pausePage, true);
  // Each way out of the pause page has to set the time scale back to 1, or the game would stay
  // stopped.
  engine().SetTimeScale(0);
}

void GameManager::ResumeClick() {
  AudioClipManager::PlaySlot(2);
  Show(pausePage, false);
  engine().SetTimeScale(1);
}

void GameManager::HomeClick() {
  Show(loading, true);
  AudioClipManager::PlaySlot(2);
  engine().SetTimeScale(1);
  engine().LoadScene("MainMenu");
}

// Retry while paused leads to the level-fail page instead of reloading; that page's own Retry sets
// isRetryClick.
void GameManager::PauseRetryClick() {
  Show(loading, true);
  AudioClipManager::PlaySlot(2);
  engine().SetTimeScale(1);
  Show(levelFailPage, true);
}

// ---------------------------------------------------------------- lightning

void GameManager::ThunderLightning() {
  // The first call adds a storm if this object has none; later calls find and reuse it.
  auto* storm = gameObject().GetComponent<ThunderStorm>();
  if (!storm) storm = &gameObject().AddComponent<ThunderStorm>();
  storm->ThunderLightning();
}

void GameManager::EnableAiControlls() {
  // The event is emitted only on the change from false to true, so repeated calls leave a single
  // entry per level.
  if (!startAiController) engine().Get<EventLog>().Emit("drive", {{"what", "computer starts"}});
  startAiController = true;
}

}  // namespace tethered
