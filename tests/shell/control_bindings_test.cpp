// The driving bindings as the preferences keep them: defaults for an old store, a broken
// binding back to its default with a warning (and the store left as it was), swaps, reset.
#include "shell/control_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"
#include "platform/prefs.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

TEST(ControlBindings, AnOldStoreDrivesWithTodaysKeys) {
  testing::GameHarness game;
  const ControlBindings& b = ControlBindings::Of(game.engine());
  EXPECT_EQ(b.KeyAction("Up"), DriveAction::Gas);
  EXPECT_EQ(b.KeyAction("W"), DriveAction::Gas);
  EXPECT_EQ(b.KeyAction("S"), DriveAction::Brake);
  EXPECT_EQ(b.KeyAction("Left"), DriveAction::Left);
  EXPECT_EQ(b.KeyAction("D"), DriveAction::Right);
  EXPECT_EQ(b.PadAction(PadButton::RightTrigger), DriveAction::Gas);
  EXPECT_EQ(b.PadAction(PadButton::DpadDown), DriveAction::Brake);
  EXPECT_EQ(b.PadAction(PadButton::RightShoulder), DriveAction::GearUp);
  EXPECT_EQ(b.PadAction(PadButton::Start), DriveAction::Pause);
  EXPECT_FALSE(b.KeyAction("Escape")) << "the menus' back key drives nothing";
  EXPECT_FALSE(b.PadAction(PadButton::B));
  EXPECT_EQ(game.engine().Get<Log>().Count(LogLevel::Warning), 0);
  EXPECT_FALSE(game.engine().Get<Prefs>().HasKey("bindGasKey1")) << "reading stores nothing";
}

// Each broken binding falls back to its slot's default with a warning that names the key; the
// good ones beside it, and everything else stored, stay as they were.
TEST(ControlBindings, ABrokenStoredBindingFallsBackToItsDefaultWithAWarning) {
  struct Case {
    const char* what;
    const char* key;
    PrefValue stored;
    const char* warning;   // a fragment of the log line
    std::string expected;  // what the slot holds afterwards
  };
  const Case cases[] = {
      {"unknown key name", "bindGasKey1", std::string("Banana"), "\"Banana\" is no key", "Up"},
      {"a number", "bindBrakeKey1", 44, "holds no name", "Down"},
      {"empty", "bindLeftKey2", std::string(""), "holds no name", "A"},
      {"a menu key", "bindRightKey1", std::string("Escape"), "belongs to the menus", "Right"},
      {"unknown pad button", "bindGasPad1", std::string("trigger9"), "is no pad button",
       "righttrigger"},
      {"a menu button", "bindPausePad1", std::string("b"), "belongs to the menus", "start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::GameHarness game;
    Prefs& p = game.engine().Get<Prefs>();
    p.SetInt("totalCoins", 1234);
    p.SetString("bindGearUpKey1", "pageup");  // a good one beside the broken one, any case
    if (auto* i = std::get_if<int>(&c.stored))
      p.SetInt(c.key, *i);
    else
      p.SetString(c.key, std::get<std::string>(c.stored));
    const ControlBindings& b = ControlBindings::Of(game.engine());
    const std::string key = c.key;
    const auto action = ControlBindings::ActionNamed(key.substr(4, key.size() - 8));
    const auto slot = ControlBindings::SlotNamed(key.substr(key.size() - 4));
    ASSERT_TRUE(action && slot);
    EXPECT_EQ(b.Bound(*action, *slot), c.expected);
    const Log& log = game.engine().Get<Log>();
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(std::string("controls: ") + c.key)) << log.Recent().back();
    EXPECT_TRUE(log.Contains(c.warning)) << log.Recent().back();
    EXPECT_EQ(b.Bound(DriveAction::GearUp, BindSlot::Key1), "PageUp");
    EXPECT_EQ(p.GetInt("totalCoins"), 1234);
    EXPECT_EQ(p.HasKey(c.key), true) << "the broken value is left in the store as it was";
  }
}

// Two stored slots that name one key: the first (in the page's order) keeps it, the second goes
// back to its default, and a default already taken leaves its slot empty rather than doubled.
TEST(ControlBindings, ADuplicateKeepsTheFirstAndNeverDrivesTwoActions) {
  testing::GameHarness game;
  Prefs& p = game.engine().Get<Prefs>();
  p.SetString("bindGasKey1", "S");    // the brake's default second key
  p.SetString("bindBrakeKey1", "s");  // the same key, in another case
  const ControlBindings& b = ControlBindings::Of(game.engine());
  EXPECT_EQ(b.Bound(DriveAction::Gas, BindSlot::Key1), "S");
  EXPECT_EQ(b.Bound(DriveAction::Brake, BindSlot::Key1), "Down");
  EXPECT_EQ(b.Bound(DriveAction::Brake, BindSlot::Key2), ControlBindings::kNone);
  EXPECT_EQ(b.KeyAction("S"), DriveAction::Gas);
  const Log& log = game.engine().Get<Log>();
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  EXPECT_TRUE(log.Contains("bindBrakeKey1 \"s\" is bound to another action already"));
  EXPECT_TRUE(log.Contains("BRAKE's default S is bound to another action"));
}

TEST(ControlBindings, ATakenKeySwapsAndAMenuKeyIsRefused) {
  testing::GameHarness game;
  ControlBindings& b = ControlBindings::Of(game.engine());
  Prefs& p = game.engine().Get<Prefs>();
  ASSERT_TRUE(b.Bind(DriveAction::Gas, BindSlot::Key1, "S"));  // the brake's
  EXPECT_EQ(b.KeyAction("S"), DriveAction::Gas);
  EXPECT_EQ(b.Bound(DriveAction::Brake, BindSlot::Key2), "Up") << "the brake takes gas's old key";
  EXPECT_EQ(b.Message(), "S moved from BRAKE to GAS; BRAKE now has Up");
  EXPECT_EQ(p.GetString("bindGasKey1"), "S");
  EXPECT_EQ(p.GetString("bindBrakeKey2"), "Up");

  ASSERT_TRUE(b.Bind(DriveAction::Gas, BindSlot::Key2, "S"));  // within one action
  EXPECT_EQ(b.Bound(DriveAction::Gas, BindSlot::Key1), "W");
  EXPECT_EQ(b.Bound(DriveAction::Gas, BindSlot::Key2), "S");

  for (const char* menuKey : {"Escape", "Return"}) {
    EXPECT_FALSE(b.Bind(DriveAction::Pause, BindSlot::Key1, menuKey));
    EXPECT_EQ(b.Bound(DriveAction::Pause, BindSlot::Key1), "P");
  }
  EXPECT_FALSE(b.Bind(DriveAction::Gas, BindSlot::Key1, "NoSuchKey"));
  EXPECT_FALSE(b.Bind(DriveAction::Gas, BindSlot::Pad1, "b"));
  ASSERT_TRUE(b.Bind(DriveAction::Gas, BindSlot::Pad1, "a"));
  EXPECT_EQ(b.PadAction(PadButton::A), DriveAction::Gas);
  EXPECT_FALSE(b.PadAction(PadButton::RightTrigger));

  b.ResetAll();
  for (int a = 0; a < kDriveActionCount; ++a)
    for (int s = 0; s < kBindSlotCount; ++s) {
      const auto action = static_cast<DriveAction>(a);
      const auto slot = static_cast<BindSlot>(s);
      EXPECT_EQ(b.Bound(action, slot), ControlBindings::Default(action, slot));
      EXPECT_EQ(p.GetString(ControlBindings::PrefKey(action, slot)),
                ControlBindings::Default(action, slot));
    }
}

}  // namespace
}  // namespace tethered
