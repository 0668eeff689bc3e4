// Which quality tier the command line and the setting ask for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/options.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

// Checks how ChooseQuality settles on a tier from the flag and the TETHERED_QUALITY variable, and
// that ParseOptions hands the flag's value on unjudged. The fixture clears the variable before and
// after each test, since it belongs to the whole process and would otherwise carry over, and it
// counts warnings in the engine's log.
class QualityChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.Get<Log>().SetEcho(false);
    unsetenv("TETHERED_QUALITY");
  }
  void TearDown() override { unsetenv("TETHERED_QUALITY"); }
  // Counts matching lines, not matches: each comparison adds 0 or 1, however often the text occurs
  // in a line.
  int Warnings(const std::string& about) {
    int n = 0;
    for (const auto& line : engine.Get<Log>().Recent()) n += line.find(about) != std::string::npos;
    return n;
  }
  RuntimeEngine engine;
};

TEST_F(QualityChoiceTest, TheFlagWinsOverTheSettingAndABadValueMeansAuto) {
  struct Case {
    const char* flag;
    const char* env;  // nullptr: unset
    QualityChoice expected;
    bool warns;
  };
  const Case cases[] = {
      {"low", nullptr, QualityChoice::Low, false},
      {"high", "low", QualityChoice::High, false},
      {"auto", "high", QualityChoice::Auto, false},
      {"", "low", QualityChoice::Low, false},
      {"", "high", QualityChoice::High, false},
      {"", nullptr, QualityChoice::Auto, false},  // the shipped file says auto
      {"ultra", nullptr, QualityChoice::Auto, true},
      {"LOW", "high", QualityChoice::Auto, true},  // a bad flag is not passed over for the setting
      {"", "shiny", QualityChoice::Auto, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " / " + (c.env ? c.env : "unset"));
    // Set or cleared afresh for each case, so that "high" from one row cannot decide the next.
    if (c.env)
      setenv("TETHERED_QUALITY", c.env, 1);
    else
      unsetenv("TETHERED_QUALITY");
    // The cases share one log, so the count is taken before the call and only the growth is
    // compared: 1 for "ultra", 0 for "low".
    const int before = Warnings("wants lowest, low, high or auto");
    EXPECT_EQ(app::ChooseQuality(c.flag, &engine.Get<Log>()), c.expected);
    EXPECT_EQ(Warnings("wants lowest, low, high or auto") - before, c.warns ? 1 : 0);
  }
}

TEST(QualityFlag, TakesAValueAndLeavesItsCheckToTheWindow) {
  std::string error;
  auto o = app::ParseOptions({"--quality", "sparkly"}, &error);
  ASSERT_TRUE(o) << error;
  // The parser accepts a word that names no tier; only a missing value, as below, makes it fail.
  EXPECT_EQ(o->quality, "sparkly");
  EXPECT_FALSE(app::ParseOptions({"--quality"}, &error));
  EXPECT_NE(error.find("--quality needs a value"), std::string::npos);
  EXPECT_NE(app::Usage().find("--quality"), std::string::npos);
}

}  // namespace
}  // namespace tethered
