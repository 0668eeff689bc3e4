// The game's writes of its progress stay sound whatever the store held.
#include <gtest/gtest.h>

#include <climits>

#include "frontend/store.h"
#include "frontend/upgrade.h"
#include "shell/game_enum.h"
#include "shell/page_handler.h"
#include "shell/progress_prefs.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

struct Case {
  const char* key;
  PrefValue written;
  PrefValue stored;
};

TEST(ProgressPrefs, WritesOutsideTheRulesAreStoredSound) {
  const std::string first(kFirstOwnership);
  SetLevelCount(25);  // as the shipped level files make it
  const Case cases[] = {
      {"totalCoins", -5, 0},
      {"totalCoins", 0, 0},
      {"totalCoins", 2147483647, 2147483647},
      {"levelUnlocked", 0, 1},
      {"levelUnlocked", -7, 1},
      {"levelUnlocked", 99, 25},
      {"levelUnlocked", 25, 25},
      {"levelUnlocked", 3, 3},
      {"carIndex", -1, 0},
      {"carIndex", 30, 29},
      {"carIndex", 7, 7},
      {"levelStars3", 7, 3},
      {"levelStars3", -1, 0},
      {"levelStars25", 2, 2},
      {"levelStarsX", 7, 7},  // not a level's: as written
      {"vehiclePurchased", std::string("001"), std::string("101") + std::string(27, '0')},
      {"vehiclePurchased", std::string("1xy1"), std::string("1001") + std::string(26, '0')},
      {"vehiclePurchased", std::string(10 << 20, '1'), std::string(30, '1')},
      {"vehiclePurchased", std::string(), first},
      {"vehiclePurchased", first, first},
      {"isShareDone", std::string("maybe"), std::string("maybe")},
      {"sessioncount", -3, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto memory = std::make_unique<PrefsStore>(std::make_unique<MemoryPrefsStorage>(), nullptr);
    PrefsStore& stored = *memory;
    ProgressPrefs prefs(std::move(memory));
    if (const int* i = std::get_if<int>(&c.written)) {
      prefs.SetInt(c.key, *i);
      EXPECT_EQ(PrefValue(stored.GetInt(c.key)), c.stored);
    } else {
      prefs.SetString(c.key, std::get<std::string>(c.written));
      EXPECT_EQ(PrefValue(stored.GetString(c.key)), c.stored);
    }
    stored.SetInt("other", 1);
    EXPECT_TRUE(prefs.SetAll({{c.key, c.written}, {"other", 2}}));
    for (const auto& [key, value] : stored.Entries())
      EXPECT_EQ(value, key == c.key ? c.stored : PrefValue(2)) << key;
  }
}

// The highest level is as many as there are files: one more file, one more to unlock.
TEST(ProgressPrefs, UnlockingStopsAtTheLevelsThereAre) {
  for (int count : {25, 26, 3}) {
    SCOPED_TRACE(count);
    SetLevelCount(count);
    auto memory = std::make_unique<PrefsStore>(std::make_unique<MemoryPrefsStorage>(), nullptr);
    PrefsStore& stored = *memory;
    ProgressPrefs prefs(std::move(memory));
    prefs.SetInt("levelUnlocked", 99);
    EXPECT_EQ(stored.GetInt("levelUnlocked"), count);
    prefs.SetInt("levelUnlocked", count);
    EXPECT_EQ(stored.GetInt("levelUnlocked"), count);
  }
  SetLevelCount(0);  // nothing found: level 1 stays playable
  EXPECT_EQ(LevelCount(), 1);
  SetLevelCount(25);
}

// Below level 1 no level could be played again, above the last none exists: a stored value out
// of range is read as the nearest level, warned of once, and left as it is in the store.
TEST(ProgressPrefs, ALevelOutsideTheRangeReadsAsTheNearestOne) {
  SetLevelCount(25);  // as many as the shipped level files
  struct Read {
    const char* stored;  // as SQL would spell it; nullptr when the key is absent
    PrefValue value;
    int read;
    size_t warnings;
  };
  const Read cases[] = {
      {"0", 0, 1, 1},
      {"-1", -1, 1, 1},
      {"INT_MIN", INT_MIN, 1, 1},
      {"26", 26, 25, 1},
      {"INT_MAX", INT_MAX, 25, 1},
      {"'three'", std::string("three"), 1, 1},
      {"1", 1, 1, 0},
      {"25", 25, 25, 0},
      {nullptr, 0, 1, 0},  // before the first-run defaults
  };
  for (const Read& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "absent");
    auto memory = std::make_unique<PrefsStore>(std::make_unique<MemoryPrefsStorage>(), nullptr);
    PrefsStore& stored = *memory;
    if (c.stored) {
      ASSERT_TRUE(stored.SetAll({{"levelUnlocked", c.value}}));
    }
    std::vector<std::string> warnings;
    ProgressPrefs prefs(std::move(memory),
                        [&](std::string_view line) { warnings.emplace_back(line); });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(prefs.GetInt("levelUnlocked"), c.read);
    EXPECT_EQ(warnings.size(), c.warnings);
    EXPECT_EQ(stored.HasKey("levelUnlocked"), c.stored != nullptr);
    if (c.stored) {
      EXPECT_EQ(stored.Entries()[0].second, c.value);
    }
    stored.SetInt("totalCoins", -4);
    EXPECT_EQ(prefs.GetInt("totalCoins"), -4);  // the other keys read as they stand
  }
}

// A level's stars out of 0 to 3 are read as the nearest count, text as none (the store warns of
// its type); each key is warned of once, and the stored value is left as it is.
TEST(ProgressPrefs, HandEditedStarsReadSafelyAndStayStored) {
  struct Read {
    const char* what;
    PrefValue value;
    int read;
    size_t warnings;  // the progress rules' and the store's together
  };
  const Read cases[] = {
      {"text", std::string("three"), 0, 1}, {"negative", -2, 0, 1}, {"seven", 7, 3, 1},
      {"INT_MIN", INT_MIN, 0, 1},           {"two", 2, 2, 0},       {"none", 0, 0, 0},
  };
  for (const Read& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> warnings;
    auto note = [&](std::string_view line) { warnings.emplace_back(line); };
    auto memory = std::make_unique<PrefsStore>(std::make_unique<MemoryPrefsStorage>(), note);
    PrefsStore& stored = *memory;
    ASSERT_TRUE(stored.SetAll({{"levelStars4", c.value}}));
    ProgressPrefs prefs(std::move(memory), note);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(prefs.GetInt("levelStars4"), c.read);
    EXPECT_EQ(warnings.size(), c.warnings);
    for (const std::string& w : warnings) EXPECT_NE(w.find("levelStars4"), std::string::npos) << w;
    ASSERT_EQ(stored.Entries().size(), 1u);
    EXPECT_EQ(stored.Entries()[0].second, c.value);
  }
}

// Odd stored values are used as they stand; the game's next write is sound.
TEST(ProgressPrefs, AGarageVisitOnAHandEditedStoreWritesSoundValues) {
  testing::GameHarness game;
  game.prefs().SetString("vehiclePurchased", "0x0");
  game.prefs().SetInt("totalCoins", 250);
  game.BootToMenu();
  PageHandler::_instance->Open_Upgrade();
  game.Frames(1);
  Upgrade* up = Upgrade::_instance.live();
  ASSERT_NE(up, nullptr);
  EXPECT_FALSE(up->CarUnlockCheck(0));  // read as it stands: vehicle 0 shows as not owned
  while (up->carIndex < 2) {
    up->NextClick();
    game.Run(0.9);
  }
  up->BuyClick(2);
  EXPECT_EQ(game.prefs().GetString("vehiclePurchased"), "101" + std::string(27, '0'));
  EXPECT_EQ(game.prefs().GetInt("totalCoins"), 50);
  game.prefs().SetInt("totalCoins", -5);
  Store::AddCoins(3);
  EXPECT_EQ(game.prefs().GetInt("totalCoins"), 0);
}

}  // namespace
}  // namespace tethered
