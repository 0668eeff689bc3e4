#include "app/monkey.h"

#include <algorithm>
#include <vector>

#include "frontend/upgrade.h"
#include "level/game_manager.h"
#include "platform/ui.h"
#include "shell/back_navigation.h"
#include "shell/game_enum.h"

namespace tethered::app {

namespace {

// The pages and popups a player can be on, the one drawn over the others first.
constexpr std::string_view kPages[] = {"AdvertCard",         "quitPage",      "storePage",
                                       "settingsPages",      "levelFailPage", "levelCompletePage",
                                       "preLevelFailPage",   "pausePage",     "instruction_2",
                                       "instruction_1",      "handHelp",      "help",
                                       "levelSelectionPage", "upgradePage",   "menuPage"};

// "scene/page" for the page on top; in a level with no page up, "scene/driving".
std::string PageOnShow(Engine& engine) {
  const std::string& scene = engine.ActiveScene().name;
  for (auto name : kPages)
    if (engine.Find(name)) return scene + "/" + std::string(name);
  if (GameManager::_instance.get()) return scene + "/driving";
  return {};
}

bool PausePageShown() {
  const GameManager* gm = GameManager::_instance.get();
  const GameObject* page = gm ? gm->pausePage.get() : nullptr;
  return page && page->ActiveInHierarchy();
}

}  // namespace

Monkey::Monkey(uint64_t seed) : rng_(seed) {}

void Monkey::Begin(Prefs& prefs) {
  owned_ = prefs.GetString(GameEnum::vehiclePurchased);
  coins_ = prefs.GetInt(GameEnum::totalCoins);
  // A store edited past the top counts as the top: the game's next write brings it there.
  level_ = std::min(prefs.GetInt(GameEnum::levelUnlocked), LevelCount());
  shared_ = prefs.GetString(GameEnum::isShareDone) == "true";
}

void Monkey::Fail(const std::string& what) {
  if (failure_.empty()) failure_ = "frame " + std::to_string(frames_) + ": " + what;
}

void Monkey::Written(std::string_view key, const PrefValue& value) {
  const int* number = std::get_if<int>(&value);
  const std::string* text = std::get_if<std::string>(&value);
  bool purchase = false;
  if (owedForPurchase_ >= 0) {
    // A purchase is one batch: ownership, then the balance less the price.
    if (key != GameEnum::totalCoins || !number || *number != coins_ - owedForPurchase_)
      Fail("a vehicle was marked owned without its price (" + std::to_string(owedForPurchase_) +
           " coins) being taken from " + std::to_string(coins_));
    owedForPurchase_ = -1;
    purchase = true;
  }
  if (key == GameEnum::vehiclePurchased) {
    if (!text) return Fail("the ownership string was written as an int");
    if (text->size() != static_cast<size_t>(kVehicleCount) || (*text)[0] != '1')
      return Fail("the ownership string \"" + text->substr(0, 40) +
                  "\" does not have 30 characters starting with '1'");
    long long price = 0;
    bool bought = false;
    const Upgrade* garage = Upgrade::_instance.get();
    for (int i = 1; i < kVehicleCount; ++i) {  // vehicle 0 is everyone's from the first run
      const bool was = i < static_cast<int>(owned_.size()) && owned_[i] == '1';
      if ((*text)[i] != '1' || was) continue;
      bought = true;
      if (i == kShareVehicle) Fail("the share vehicle was marked owned");
      if (!garage || i >= static_cast<int>(garage->vehicleCostArray.size()))
        Fail("vehicle " + std::to_string(i) + " was marked owned outside the garage");
      else
        price += garage->vehicleCostArray[i];
    }
    if (bought) owedForPurchase_ = price;
    owned_ = *text;
  } else if (key == GameEnum::totalCoins) {
    if (!number) return Fail("the balance was written as a string");
    if (*number < 0) Fail("the balance was written as " + std::to_string(*number));
    // Coins are spent only on a vehicle not owned before.
    if (!purchase && *number < coins_)
      Fail("the balance went down from " + std::to_string(coins_) + " to " +
           std::to_string(*number) + " without a purchase");
    coins_ = *number;
  } else if (key == GameEnum::levelUnlocked) {
    if (!number) return Fail("levelUnlocked was written as a string");
    if (*number < 1 || *number > LevelCount())
      Fail("levelUnlocked was written as " + std::to_string(*number));
    if (*number < level_)
      Fail("levelUnlocked went down from " + std::to_string(level_) + " to " +
           std::to_string(*number));
    level_ = *number;
  } else if (key == GameEnum::isShareDone) {
    shared_ = text && *text == "true";
  }
}

void Monkey::BeforeSceneUnload(Engine&) { sceneLoaded_ = true; }

void Monkey::BeginFrame(Engine& engine) {
  ++frames_;
  if (sceneLoaded_) {
    sceneLoaded_ = false;
    if (engine.time().timeScale != 1)
      Fail("the scene \"" + engine.ActiveScene().name + "\" began at time scale " +
           std::to_string(engine.time().timeScale));
  }
  // A page not yet left by the back key gets it at once, so none depends on luck to be tried.
  const std::string page = PageOnShow(engine);
  const bool owed = !page.empty() && !backed_.contains(page);
  if (!owed && frames_ < nextPress_) return;
  std::vector<GameObject*> buttons;
  for (auto& o : engine.Objects())
    if (!o->IsDestroyed() && o->ActiveInHierarchy() && o->GetComponent<Button>())
      buttons.push_back(o.get());
  // Now and then the back key; otherwise one of the buttons on show.
  std::uniform_int_distribution<size_t> pick(0, buttons.size());
  const size_t choice = owed ? buttons.size() : pick(rng_);
  if (choice == buttons.size()) {
    const std::string left = GoBack(engine);
    if (!page.empty()) backed_.insert(page);
    engine.Get<EventLog>().Emit("monkey", {{"press", "back"}, {"page", page}, {"left", left}});
  } else {
    GameObject& target = *buttons[choice];
    const bool tapped = engine.Get<UISystem>().Tap(target);
    engine.Get<EventLog>().Emit("monkey", {{"press", target.Name()}, {"tapped", tapped}});
  }
  ++presses_;
  // Mostly a player's pace, sometimes a quick double tap, sometimes a long look.
  std::uniform_int_distribution<int> rhythm(0, 9);
  const int kind = rhythm(rng_);
  std::uniform_int_distribution<int> quick(1, 20), pace(20, 90), slow(90, 600);
  const int wait = kind < 3 ? quick(rng_) : kind < 9 ? pace(rng_) : slow(rng_);
  nextPress_ = frames_ + static_cast<uint64_t>(wait);
}

void Monkey::EndFrame(Engine& engine) {
  // What is stored must never run backwards, whoever wrote it.
  const int level = engine.Get<Prefs>().GetInt(GameEnum::levelUnlocked);
  if (level != 0 && level < level_)
    Fail("the stored levelUnlocked is " + std::to_string(level) + ", below " +
         std::to_string(level_));
  if (owedForPurchase_ >= 0) Fail("a purchase ended the frame without its balance");
  // Only the pause page (or a window in the background) stops the clock; anything else that
  // leaves it at 0 freezes the game for good.
  if (engine.time().timeScale <= 0 && !background_ && !PausePageShown())
    Fail("the clock stands still (time scale 0) on \"" + PageOnShow(engine) +
         "\" with no pause page");
}

}  // namespace tethered::app
