// Page navigation's table, the store's return and the dispatcher's name table and timing, on a
// hand-built set of pages.
#include <gtest/gtest.h>

#include "audio/audio_clip_manager.h"
#include "frontend/settings_brix.h"
#include "level/game_manager.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "shell/ad_manager.h"
#include "shell/page_handler.h"
#include "shell/ui_input_handler.h"
#include "tests/fixture/game_harness.h"
#include "tests/fixture/test_clips.h"

namespace tethered {
namespace {

// Runs PageHandler and UIInputHandler in an engine scene and judges them by what is shown, what
// plays and what loads. SetUp registers a builder for scene 9 and loads it; the tests then call
// operations directly, by name or through the dispatcher's delay, and mostly compare State() and
// MusicPlays() with what they expect. The builder runs again on each load of scene 9 and refills
// objects and dispatcher, whereas pages is set once in SetUp, so a test that reloads the scene
// goes by State().
struct Camera : Component {
  bool WantsUpdate() const override { return false; }
};

ClipRef Tone(const char* name) { return testing::SilentClip(name, 0.2); }

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine& e = game.engine();
    e.RegisterScene(9, "Pages", [this](Engine& en) {
      // A reload runs this builder again: without the clear, State() would grow to fourteen digits
      // and still read the previous scene's objects.
      objects.clear();
      en.CreateObject("sounds").AddComponent<AudioClipManager>().Sounds = {Tone("old"), Tone("s1"),
                                                                           Tone("click")};
      auto& h = en.CreateObject("pages").AddComponent<PageHandler>();
      for (const char* n :
           {"menu", "upgrade", "levels", "store", "settings", "menuEnv", "garageEnv"}) {
        GameObject& o = en.CreateObject(n);
        o.SetActive(false);
        objects.push_back(&o);
      }
      h.menuPage = objects[0]->ref();
      h.upgradePage = objects[1]->ref();
      h.levelSelectionPage = objects[2]->ref();
      h.storePage = objects[3]->ref();
      h.settingsPages = objects[4]->ref();
      h.menuEnvironment = objects[5]->ref();
      h.upgradeEnvironment = objects[6]->ref();
      h.playerCamera = en.CreateObject("cam").AddComponent<Camera>().refAs<Component>();
      h.MenuSound = Tone("menu");
      dispatcher = &en.CreateObject("dispatcher").AddComponent<UIInputHandler>();
    });
    e.LoadSceneNow(9);
    pages = PageHandler::_instance.get();
  }
  // Which of the seven objects are shown, as a string of 0 and 1.
  std::string State() {
    std::string s;
    for (auto* o : objects) s += o->ActiveSelf() ? '1' : '0';
    return s;
  }
  int MusicPlays() {
    int n = 0;
    for (auto& r : game.device().History()) n += r.clip == "menu";
    return n;
  }
  testing::GameHarness game;
  std::vector<GameObject*> objects;
  PageHandler* pages = nullptr;
  UIInputHandler* dispatcher = nullptr;
};

TEST_F(Pages, FirstArrivalOpensTheMainMenuWithItsMusic) {
  EXPECT_EQ(State(), "1000010");
  EXPECT_TRUE(pages->playerCamera->Enabled());
  EXPECT_EQ(MusicPlays(), 1);
  game.Frames(1);  // the first frame plays slot 0 again
  // The scene put "old" in slot 0, yet its replay counts here as "menu": by then the slot holds
  // MenuSound.
  EXPECT_EQ(MusicPlays(), 2);
}

TEST_F(Pages, OperationTable) {
  struct Case {
    const char* operation;  // reached by name, as buttons and delayed calls reach it
    const char* after;      // menu upgrade levels store settings menuEnv garageEnv
  } cases[] = {
      {"Open_Upgrade", "0100001"},  {"Open_LevelSelection", "0010001"}, {"Open_Store", "0001001"},
      {"Open_Settings", "0000101"}, {"Close_Settings", "1000001"},      {"Open_Menu", "1000010"},
  };
  // The rows follow one another with no reset, so each also shows that the page before it was
  // closed. Their order matters for the environment digits: Open_Store leaves the environment
  // alone, giving "0001001" after Open_Upgrade here but "0001010" after Open_Menu in the next
  // test.
  for (const Case& c : cases) {
    ASSERT_TRUE(pages->InvokeOperation(c.operation)) << c.operation;
    EXPECT_EQ(State(), c.after) << c.operation;
  }
  pages->Open_Upgrade();
  EXPECT_FALSE(pages->playerCamera->Enabled());
}

TEST_F(Pages, CloseStoreReturnsToThePageItWasOpenedFrom) {
  struct Case {
    pageTypeEnum from;
    const char* after;
  } cases[] = {{pageTypeEnum::upgrade, "0100001"},       {pageTypeEnum::levelselection, "0010010"},
               {pageTypeEnum::settings, "0000110"},      {pageTypeEnum::menu, "1000010"},
               {pageTypeEnum::levelcomplete, "0001010"}, {pageTypeEnum::ingame, "0001010"}};
  for (auto& c : cases) {
    pages->Open_Menu();
    pages->Open_Store();
    // Overwriting the field once the store is open picks the return page without visiting it.
    // Open_Menu has set the menu environment, hence "0010010" for levelselection. For
    // levelcomplete and ingame no page is opened and the store stays shown.
    pages->pageType = c.from;
    pages->Close_Store();
    EXPECT_EQ(State(), c.after) << static_cast<int>(c.from);
  }
}

TEST_F(Pages, ArrivalAfterAResultOpensTheGarage) {
  LevelComplete::isLevelComplete = true;
  game.engine().LoadScene(9);
  game.Frames(1);
  EXPECT_EQ(State(), "0100001");
  EXPECT_FALSE(LevelComplete::isLevelComplete);
  LevelFail::isLevelFail = true;
  // The complete flag is false again by now, so this arrival rests on the fail flag alone.
  game.engine().LoadScene(9);
  game.Frames(1);
  EXPECT_EQ(State(), "0100001");
  EXPECT_TRUE(LevelFail::isLevelFail);  // never cleared in a run
}

TEST_F(Pages, DispatcherRunsTheLastNameFourTenthsOfASecondLater) {
  GameObject& button = game.engine().CreateObject("button");
  game.engine().Get<UISystem>().SetSelected(&button);
  dispatcher->StringName("Store");
  game.Frames(4);
  EXPECT_NEAR(button.transform().LocalScale().x, 0.8f, 1e-4);  // pressed look
  game.Run(0.15);
  EXPECT_FLOAT_EQ(button.transform().LocalScale().x, 1.0f);  // released after 0.1 s
  // At 60 frames a second this call comes at about 0.22 s (4 frames plus 0.15 s). The dispatches
  // are due at 0.4 s and 0.62 s, and the runs below stop at about 0.42 s and 0.67 s, just past
  // each. Both read one shared name, which is why the later call wins twice.
  dispatcher->StringName("Back");
  int before = MusicPlays();
  game.Run(0.2);  // the first dispatch is due: it reads "Back"
  EXPECT_EQ(State(), "1000010");
  EXPECT_EQ(MusicPlays(), before + 1);
  game.Run(0.25);
  EXPECT_EQ(MusicPlays(), before + 2);  // "Back" ran twice, "Store" never
  EXPECT_FLOAT_EQ(button.transform().LocalScale().x, 1.0f);
}

TEST_F(Pages, NamesOutsideTheTableOnlyAnimateAndSound) {
  GameObject& button = game.engine().CreateObject("button");
  game.engine().Get<UISystem>().SetSelected(&button);
  for (const char* name : {"Share", "Nonsense", ""}) {
    size_t sounds = game.Events("sound").size();
    std::string before = State();
    dispatcher->StringName(name);
    EXPECT_EQ(game.Events("sound").size(), sounds + 1);  // slot 2 at once
    // Longer than the 0.4 s delay, so the dispatch has already run when the state is compared.
    game.Run(0.5);
    EXPECT_EQ(State(), before) << name;
    EXPECT_TRUE(game.Events("load").size() <= 1);
  }
}

TEST_F(Pages, HomeShowsTheLoadingOverlayAndLoadsTheMenu) {
  game.engine().RegisterScene(1, "MainMenu", [](Engine&) {});
  auto& gm = game.engine().CreateObject("gm").AddComponent<GameManager>();
  GameObject& loading = game.engine().CreateObject("loading");
  loading.SetActive(false);
  gm.loading = loading.ref();
  dispatcher->StringName("Home");
  game.Run(0.4);
  EXPECT_EQ(game.engine().ActiveScene().name, "MainMenu");
  auto loads = game.Events("load");
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.back().String("name"), "MainMenu");
}

TEST_F(Pages, SoundToggleAndTheRewardRule) {
  auto& s = game.engine().CreateObject("settings").AddComponent<SettingsBrix>();
  s.soundBtn = game.engine().CreateObject("btn").AddComponent<Image>().refAs<Image>();
  game.engine().Get<AudioSystem>().SetListenerVolume(0);
  game.Frames(1);  // the first frame forces sound on, whatever it was
  EXPECT_FLOAT_EQ(game.engine().Get<AudioSystem>().ListenerVolume(), 1);
  EXPECT_EQ(s.soundBtn->picture, s.soundOn);
  s.CheckSound();
  EXPECT_FLOAT_EQ(game.engine().Get<AudioSystem>().ListenerVolume(), 0);
  EXPECT_EQ(s.soundBtn->picture, s.soundOff);
  s.soundValue = 7;  // neither state: nothing changes
  s.CheckSound();
  EXPECT_FLOAT_EQ(game.engine().Get<AudioSystem>().ListenerVolume(), 0);

  auto& ads = game.engine().CreateObject("ads").AddComponent<AdManager>();
  game.Run(1.5);  // its own start-up opens the menu scene once
  // Counted after the start-up load, so that a rise can come only from the reward.
  size_t loads = game.Events("load").size();
  ads.rewardnum = 0;
  ads.OnRewardedEarned();
  game.Run(1.5);
  EXPECT_EQ(game.Events("load").size(), loads);
}

}  // namespace
}  // namespace tethered
