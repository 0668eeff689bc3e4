// Keys a player can change, end to end: the controls page's own buttons and the app's key and
// pad events rebind, a rebound key drives level 1 and the old one no longer does, and the change
// is still there when the game starts again on the same store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/player_input.h"
#include "frontend/controls_page.h"
#include "frontend/key_focus.h"
#include "level/game_manager.h"
#include "platform/keys.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"
#include "shell/control_bindings.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

// The game with the app's keyboard and pad input, as the window feeds it.
struct Player {
  explicit Player(const std::filesystem::path& dir = {}) : game(dir), input(game.engine()) {
    game.engine().AddSystem(&input);
  }
  ~Player() { game.engine().RemoveSystem(&input); }

  void Key(tethered::Key key, const std::string& code, bool down) {
    input.Key({.key = key, .down = down, .name = code, .code = code});
  }
  void Tap(GameObject& o) { EXPECT_TRUE(game.engine().Get<UISystem>().Tap(o)) << o.Name(); }
  // A slot of the controls page: "RowGas", "Key1".
  GameObject& Slot(const std::string& row, const std::string& slot) {
    GameObject* r = game.FindAny(row);
    EXPECT_NE(r, nullptr) << row;
    for (GameObject* c : r->Children())
      if (c->Name() == slot) return *c;
    ADD_FAILURE() << row << "/" << slot;
    return *r;
  }
  std::string Caption(const std::string& row, const std::string& slot) {
    for (GameObject* c : Slot(row, slot).Children())
      if (auto* t = c->GetComponent<Text>()) return t->text;
    return {};
  }
  std::string Message() {
    GameObject* m = game.FindAny("ControlsMessage");
    return m && m->GetComponent<Text>() ? m->GetComponent<Text>()->text : "";
  }
  bool Shown(const char* name) {
    GameObject* o = game.FindAny(name);
    return o && o->ActiveInHierarchy();
  }
  // From the main menu to the controls page, through the settings' own buttons.
  void OpenControls() {
    game.BootToMenu();
    game.Run(1.5);
    ASSERT_TRUE(game.Press("SettingsOpen"));
    game.Run(1);
    ASSERT_TRUE(game.Press("ControlsOpen"));
    game.Run(0.5);
    ASSERT_TRUE(Shown("controlsPage"));
  }
  ControlBindings& Bindings() { return ControlBindings::Of(game.engine()); }

  // Level 1 in test mode, past its instruction and count-down, the help already seen.
  void EnterLevelOne() {
    game.engine().Get<Prefs>().SetString("HELP", "true");
    auto& t = scenes::LevelSceneTestMode();
    t.enabled = true;
    t.level = 1;
    t.vehicle = 1;
    game.engine().LoadSceneNow(scenes::kLevelScene);
    ASSERT_TRUE(RunUntil([] {
      GameManager* gm = GameManager::_instance.get();
      return gm && gm->instruction_1 && gm->instruction_1->ActiveInHierarchy();
    }));
    ASSERT_TRUE(game.Press("HideInstruction_1"));
    ASSERT_TRUE(RunUntil([] {
      GameManager* gm = GameManager::_instance.get();
      return gm && gm->controls && gm->controls->ActiveInHierarchy();
    }));
  }
  bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
    for (int f = 0; f < seconds * 60; ++f) {
      if (done()) return true;
      game.Frames(1);
    }
    return done();
  }
  // How far the player's vehicle goes with the key held for `seconds`.
  float Hold(tethered::Key key, const std::string& code, double seconds) {
    GameObject* body = GameManager::_instance.get()->PlayerBody();
    const Vec3 from = body->transform().Position();
    Key(key, code, true);
    game.Run(seconds);
    Key(key, code, false);
    game.Run(1);
    return (body->transform().Position() - from).Length();
  }

  testing::GameHarness game;
  app::PlayerInput input;
};

TEST(Controls, AChangedKeyDrivesTheOldOneNoLongerDoesAndItSurvivesARestart) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tethered_controls_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  testing::GameHarness::ResetClassState();
  {
    Player p(dir);
    p.OpenControls();
    EXPECT_EQ(p.Caption("RowGas", "Key1"), "Up");
    p.Tap(p.Slot("RowGas", "Key1"));
    EXPECT_EQ(p.Caption("RowGas", "Key1"), "PRESS");
    EXPECT_TRUE(p.Shown("ControlsCancel"));
    p.Key(tethered::Key::Other, "I", true);
    p.Key(tethered::Key::Other, "I", false);
    p.game.Frames(1);
    EXPECT_EQ(p.Caption("RowGas", "Key1"), "I");
    EXPECT_EQ(p.Message(), "GAS now has I");
    EXPECT_FALSE(p.Shown("ControlsCancel"));
  }
  testing::GameHarness::ResetClassState();
  {
    Player p(dir);  // the game started again on the same store
    EXPECT_EQ(p.game.engine().Get<Prefs>().GetString("bindGasKey1"), "I");
    p.EnterLevelOne();
    EXPECT_LT(p.Hold(tethered::Key::Up, "Up", 3), 0.3f) << "the old key no longer drives";
    EXPECT_FALSE(GameManager::_instance.get()->startAiController);
    EXPECT_GT(p.Hold(tethered::Key::Other, "I", 3), 3) << "the new one does";
    EXPECT_TRUE(GameManager::_instance.get()->startAiController);
    // The gear keys, which had none before: Q steps down from drive, E back up.
    VehicleSystem& v = VehicleSystem::Of(p.game.engine());
    ASSERT_EQ(v.CurrentGear(), Gear::Forward);
    p.Key(tethered::Key::Other, "Q", true);
    p.Key(tethered::Key::Other, "Q", false);
    p.game.Frames(1);
    EXPECT_EQ(v.CurrentGear(), Gear::Neutral);
    p.Key(tethered::Key::Other, "E", true);
    p.Key(tethered::Key::Other, "E", false);
    p.game.Frames(1);
    EXPECT_EQ(v.CurrentGear(), Gear::Forward);
    // The arrows still work the level's pages: P pauses, the ring moves, Enter presses.
    p.Key(tethered::Key::Other, "P", true);
    p.Key(tethered::Key::Other, "P", false);
    p.game.Frames(2);
    ASSERT_TRUE(p.Shown("pausePage"));
    p.Key(tethered::Key::Up, "Up", true);
    p.Key(tethered::Key::Up, "Up", false);
    p.game.Frames(1);
    ASSERT_NE(KeyFocus::_instance.get(), nullptr);
    GameObject* focused = KeyFocus::_instance->Focused();
    ASSERT_NE(focused, nullptr) << "the pause page has the ring";
    EXPECT_TRUE(KeyFocus::_instance->ring->ActiveInHierarchy());
  }
  std::filesystem::remove_all(dir);
}

// A pad's gas moved from the trigger to A: the trigger held all the way no longer drives, A does,
// at full gas.
TEST(Controls, APadButtonBoundToGasDrivesAndTheTriggerNoLongerDoes) {
  testing::GameHarness::ResetClassState();
  Player p;
  ASSERT_TRUE(p.Bindings().Bind(DriveAction::Gas, BindSlot::Pad1, "a"));
  p.EnterLevelOne();
  GameObject* body = GameManager::_instance.get()->PlayerBody();
  auto drive = [&](const PadAxes& axes, bool a) {
    const Vec3 from = body->transform().Position();
    if (a) p.input.Pad({.button = PadButton::A, .down = true, .name = "Test Pad"});
    for (int f = 0; f < 180; ++f) {
      p.input.Axes(axes);  // the window sends them every frame a pad is in
      p.game.Frames(1);
    }
    if (a) p.input.Pad({.button = PadButton::A, .down = false, .name = "Test Pad"});
    p.game.Run(1);
    return (body->transform().Position() - from).Length();
  };
  EXPECT_LT(drive({.rightTrigger = 1}, false), 0.3f) << "the trigger no longer drives";
  EXPECT_GT(drive({}, true), 3) << "A does";
}

class ControlsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::GameHarness::ResetClassState();
    p.OpenControls();
  }
  void TearDown() override { SetKeyboardPresent(true); }
  Player p;
};

TEST_F(ControlsPageTest, EscapeTheSameSlotOrCancelStopTheWaitAndChangeNothing) {
  const auto waitThen = [&](const std::function<void()>& stop) {
    p.Tap(p.Slot("RowBrake", "Key1"));
    ASSERT_TRUE(p.Bindings().Waiting());
    stop();
    p.game.Frames(1);
    EXPECT_FALSE(p.Bindings().Waiting());
    EXPECT_EQ(p.Caption("RowBrake", "Key1"), "Down");
    EXPECT_EQ(p.Message(), "Nothing changed");
    EXPECT_TRUE(p.Shown("controlsPage")) << "stopping the wait leaves the page open";
    EXPECT_FALSE(p.game.engine().Get<Prefs>().HasKey("bindBrakeKey1"));
  };
  waitThen([&] { p.Key(tethered::Key::Escape, "Escape", true); });
  waitThen([&] { p.Tap(p.Slot("RowBrake", "Key1")); });
  waitThen([&] { p.Tap(*p.game.FindAny("ControlsCancel")); });
  // Escape with no wait closes the page, back to the settings.
  p.Key(tethered::Key::Escape, "Escape", true);
  p.game.Frames(1);
  EXPECT_FALSE(p.Shown("controlsPage"));
  EXPECT_TRUE(p.Shown("settingsPages"));
}

TEST_F(ControlsPageTest, TheRingAndEnterReachASlotAndAMenuKeyIsRefusedWhileItWaits) {
  // Down from nothing picks a slot; Enter starts its wait; Enter again is not bound.
  p.Key(tethered::Key::Down, "Down", true);
  p.Key(tethered::Key::Down, "Down", false);
  GameObject* focused = KeyFocus::_instance->Focused();
  ASSERT_NE(focused, nullptr);
  p.Key(tethered::Key::Enter, "Return", true);
  ASSERT_TRUE(p.Bindings().Waiting()) << focused->Name() << " did not wait";
  p.Key(tethered::Key::Enter, "Return", true);
  EXPECT_TRUE(p.Bindings().Waiting()) << "Enter stays with the menus; the slot waits on";
  EXPECT_NE(p.Bindings().Message().find("stays with the menus"), std::string::npos);
  p.Key(tethered::Key::Escape, "Escape", true);
  EXPECT_FALSE(p.Bindings().Waiting());
}

TEST_F(ControlsPageTest, ATakenKeySwapsOnThePageAndResetRestoresEveryDefault) {
  p.Tap(p.Slot("RowGearUp", "Key1"));
  p.Key(tethered::Key::Left, "Left", true);  // the steering's
  p.Key(tethered::Key::Left, "Left", false);
  p.game.Frames(1);
  EXPECT_EQ(p.Caption("RowGearUp", "Key1"), "Left");
  EXPECT_EQ(p.Caption("RowLeft", "Key1"), "E");
  EXPECT_EQ(p.Message(), "Left moved from LEFT to GEAR UP; LEFT now has E");
  // A pad slot takes the pad's next button, by the pad's own label.
  p.Tap(p.Slot("RowBrake", "Pad2"));
  p.input.Pad({.button = PadButton::X, .down = true, .name = "Test Pad"});
  p.game.Frames(1);
  EXPECT_EQ(p.Caption("RowBrake", "Pad2"), "X");
  EXPECT_EQ(p.Bindings().PadAction(PadButton::X), DriveAction::Brake);

  ASSERT_TRUE(p.game.Press("ControlsReset"));
  p.game.Frames(1);
  EXPECT_EQ(p.Caption("RowGearUp", "Key1"), "E");
  EXPECT_EQ(p.Caption("RowLeft", "Key1"), "Left");
  EXPECT_EQ(p.Caption("RowBrake", "Pad2"), "D-pad Down");
  EXPECT_EQ(p.Message(), "Every control is back to its default");
  EXPECT_EQ(p.game.engine().Get<Prefs>().GetString("bindLeftKey1"), "Left");
}

// A finger's page: every button big enough to touch and on the screen, from 4:3 to a phone's
// 20:9.
TEST_F(ControlsPageTest, EveryButtonIsLargeEnoughAndOnTheScreen) {
  p.Tap(p.Slot("RowGas", "Key1"));  // CANCEL shows too
  UISystem& ui = p.game.engine().Get<UISystem>();
  for (Vec2 screen : {Vec2{1280, 720}, Vec2{800, 600}, Vec2{2400, 1080}}) {
    ui.SetScreenSize(screen);
    const float s = ui.Scale();
    int buttons = 0;
    std::vector<GameObject*> stack{p.game.FindAny("controlsPage")};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      for (GameObject* c : o->Children()) stack.push_back(c);
      if (!o->GetComponent<Button>() || !o->ActiveInHierarchy()) continue;
      ++buttons;
      SCOPED_TRACE(o->Name() + " at " + std::to_string(int(screen.x)));
      const Rect r = ui.ScreenRect(*o);
      EXPECT_GE(r.w / s, 80);
      EXPECT_GE(r.h / s, 80);
      EXPECT_GE(r.x, 0);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.x + r.w, screen.x + 0.5f);
      EXPECT_LE(r.y + r.h, screen.y + 0.5f);
    }
    EXPECT_EQ(buttons, kDriveActionCount * kBindSlotCount + 3);  // and RESET, CANCEL, X
  }
}

TEST_F(ControlsPageTest, WithoutAKeyboardOnlyThePadColumnsShow) {
  ASSERT_TRUE(p.game.Press("ControlsClose"));
  SetKeyboardPresent(false);
  ASSERT_TRUE(p.game.Press("ControlsOpen"));
  p.game.Frames(1);
  EXPECT_FALSE(p.Slot("RowGas", "Key1").ActiveInHierarchy());
  EXPECT_FALSE(p.Shown("Key2Heading"));
  EXPECT_TRUE(p.Slot("RowGas", "Pad1").ActiveInHierarchy());
  EXPECT_EQ(p.Message(), ControlsPage::kNoKeyboard);
  p.Tap(p.Slot("RowGas", "Pad1"));
  EXPECT_TRUE(p.Bindings().Waiting()) << "a finger chooses a pad slot";
}

}  // namespace
}  // namespace tethered
