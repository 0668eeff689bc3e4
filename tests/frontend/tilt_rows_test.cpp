// The settings page's tilt steering rows in the real menu scene: greyed with the reason where the
// device has no accelerometer, working where it has one, and what they store.
#include <gtest/gtest.h>

#include "frontend/tilt_rows.h"
#include "platform/log.h"
#include "platform/tilt.h"
#include "platform/ui.h"
#include "shell/tilt_prefs.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

class TiltRowsTest : public ::testing::Test {
 protected:
  void Open(bool sensor) {
    TiltSensor::Of(game.engine()).SetPresent(sensor);
    game.BootToMenu();
    ASSERT_TRUE(game.Press("SettingsOpen"));
    game.Run(1.2);
    ASSERT_TRUE(Shown("TiltSteering"));
  }
  bool Shown(const char* name) {
    GameObject* o = game.FindAny(name);
    return o && o->ActiveInHierarchy();
  }
  bool Interactable(const char* name) {
    GameObject* o = game.FindAny(name);
    return o && o->GetComponent<Button>() && o->GetComponent<Button>()->interactable;
  }
  std::string Caption(const char* path) {
    GameObject* o = game.FindAny(path);
    if (!o) return "?";
    if (auto* t = o->GetComponent<Text>()) return t->text;
    GameObject* c = o->Child(0);
    auto* t = c ? c->GetComponent<Text>() : nullptr;
    return t ? t->text : "?";
  }
  // A press on a row (a greyed one takes it and does nothing), then the frames its refresh takes.
  void Tap(const char* name) {
    game.Press(name);
    game.Frames(2);
  }
  testing::GameHarness game;
};

TEST_F(TiltRowsTest, WithoutASensorTheRowsAreGreyedWithTheReasonAndStoreNothing) {
  Open(false);
  for (const char* b : {"TiltSteering", "TiltLess", "TiltMore"})
    EXPECT_FALSE(Interactable(b)) << b << " must not be offered without a sensor";
  ASSERT_TRUE(Shown("TiltReason"));
  EXPECT_EQ(Caption("TiltReason"), "No tilt sensor on this device");
  Tap("TiltSteering");
  Tap("TiltMore");
  EXPECT_FALSE(game.prefs().HasKey(kTiltSteeringKey));
  EXPECT_FALSE(game.prefs().HasKey(kTiltSensitivityKey));
  EXPECT_EQ(Caption("TiltSteering"), "OFF");
}

TEST_F(TiltRowsTest, WithASensorTheSwitchAndTheSensitivityAreStoredWithinTheirRange) {
  Open(true);
  EXPECT_FALSE(Shown("TiltReason"));
  EXPECT_TRUE(Interactable("TiltSteering"));
  EXPECT_EQ(Caption("TiltSteering"), "OFF");  // off until the player turns it on
  EXPECT_EQ(Caption("TiltSensitivity"), "3 / 5");
  Tap("TiltSteering");
  EXPECT_EQ(game.prefs().GetInt(kTiltSteeringKey), 1);
  EXPECT_EQ(Caption("TiltSteering"), "ON");
  for (int i = 0; i < 4; ++i) Tap("TiltMore");  // one more than there is
  EXPECT_EQ(game.prefs().GetInt(kTiltSensitivityKey), 5);
  EXPECT_EQ(Caption("TiltSensitivity"), "5 / 5");
  EXPECT_FALSE(Interactable("TiltMore"));
  for (int i = 0; i < 6; ++i) Tap("TiltLess");
  EXPECT_EQ(game.prefs().GetInt(kTiltSensitivityKey), 1);
  EXPECT_FALSE(Interactable("TiltLess"));
  EXPECT_TRUE(Interactable("TiltMore"));
  Tap("TiltSteering");
  EXPECT_EQ(game.prefs().GetInt(kTiltSteeringKey), 0);
  EXPECT_EQ(Caption("TiltSteering"), "OFF");
}

TEST_F(TiltRowsTest, ABrowserRefusalWhileThePageShowsGreysTheRowsWithItsReason) {
  Open(true);
  TiltSensor::Of(game.engine()).SetPresent(false, "the browser was refused the motion");
  game.Frames(1);
  EXPECT_FALSE(Interactable("TiltSteering"));
  EXPECT_EQ(Caption("TiltReason"), "the browser was refused the motion");
  EXPECT_TRUE(Shown("TiltReason"));
}

// Stores from before tilt read the defaults quietly; values the game never writes read as the
// defaults with a warning naming the key, and stay stored.
TEST(TiltPrefsTest, BadStoredValuesFallBackToTheDefaultsWithAWarning) {
  struct Case {
    const char* what;
    std::optional<int> steering, sensitivity;
    bool on;
    int sensitivityRead;
    int warnings;
  };
  const Case cases[] = {
      {"absent", std::nullopt, std::nullopt, false, 3, 0},   {"set", 1, 5, true, 5, 0},
      {"switch out of range", 2, std::nullopt, false, 3, 1}, {"sensitivity 0", 1, 0, true, 3, 1},
      {"sensitivity 99", std::nullopt, 99, false, 3, 1},     {"both negative", -1, -4, false, 3, 2},
  };
  for (const Case& c : cases) {
    testing::GameHarness game;
    if (c.steering) game.prefs().SetInt(kTiltSteeringKey, *c.steering);
    if (c.sensitivity) game.prefs().SetInt(kTiltSensitivityKey, *c.sensitivity);
    Log& log = game.engine().Get<Log>();
    log.SetEcho(false);
    const int before = log.Count(LogLevel::Warning);
    const TiltPrefs t = ReadTiltPrefs(game.engine());
    EXPECT_EQ(t.on, c.on) << c.what;
    EXPECT_EQ(t.sensitivity, c.sensitivityRead) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Warning) - before, c.warnings) << c.what;
    if (c.sensitivity) {
      EXPECT_EQ(game.prefs().GetInt(kTiltSensitivityKey), *c.sensitivity) << c.what;
    }
  }
  // Text where a number belongs (another build, a hand edit): the store itself warns of the type;
  // the switch reads off and the text stays.
  testing::GameHarness game;
  game.engine().Get<Log>().SetEcho(false);
  game.prefs().SetString(kTiltSteeringKey, "true");
  game.prefs().SetString(kTiltSensitivityKey, "high");
  const TiltPrefs t = ReadTiltPrefs(game.engine());
  EXPECT_FALSE(t.on);
  EXPECT_EQ(t.sensitivity, kDefaultTiltSensitivity);
  EXPECT_EQ(game.prefs().GetString(kTiltSteeringKey), "true");
}

TEST(TiltPrefsTest, MoreSensitiveNeedsLessLeanForFullLock) {
  for (int s = 1; s < 5; ++s) EXPECT_GT(TiltFullLockDegrees(s), TiltFullLockDegrees(s + 1)) << s;
  EXPECT_EQ(TiltFullLockDegrees(0), TiltFullLockDegrees(1));
  EXPECT_EQ(TiltFullLockDegrees(9), TiltFullLockDegrees(5));
}

}  // namespace
}  // namespace tethered
