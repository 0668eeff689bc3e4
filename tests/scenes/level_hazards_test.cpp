// The "hazards" list of a level file: what the reader takes, and what it leaves out and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "props/road_hazards.h"
#include "scenes/level_file.h"

namespace tethered {
namespace {

// A level of 1000 m with save points at 400 and 700 m, whose "hazards" are `list`.
bool Read(const std::string& list, scenes::LevelFile& lf, std::string* error = nullptr) {
  // `list` is pasted in unquoted as the last field, so it must be a whole JSON array; the brace
  // added after it closes the level object.
  const std::string text = R"({"level": 9, "name": "Hazards", "theme": "city", "aiSpeed": 30,
      "timeToReach": 200, "levelReward": 10, "start": 10, "savePoints": [400, 700],
      "pieces": [{"type": "straight", "length": 1000}], "hazards": )" +
                           list + "}";
  // Takes the message when the caller passes no `error`, so the reader is given a string to write
  // to either way.
  std::string ignored;
  return scenes::ParseLevelFile(text, "levels/level09.json", lf, error ? error : &ignored);
}

// Matches anywhere within a warning, so a test may leave out the file name or the end of the
// message.
bool Warned(const scenes::LevelFile& lf, const std::string& fragment) {
  for (const std::string& w : lf.warnings)
    if (w.find(fragment) != std::string::npos) return true;
  return false;
}

TEST(LevelHazards, ReaderTakesEachKindWithItsFields) {
  scenes::LevelFile lf;
  ASSERT_TRUE(Read(R"([{"kind": "gate", "at": 100, "offset": 12.5},
                       {"kind": "train", "at": 250, "side": "right"},
                       {"kind": "swing", "at": 550}])",
                   lf));
  ASSERT_EQ(lf.hazards.size(), 3u);
  EXPECT_EQ(lf.hazards[0].kind, HazardKind::Gate);
  EXPECT_FLOAT_EQ(lf.hazards[0].at, 100);
  EXPECT_FLOAT_EQ(lf.hazards[0].offset, 12.5f);
  EXPECT_EQ(lf.hazards[1].kind, HazardKind::Train);
  EXPECT_FALSE(lf.hazards[1].left);
  EXPECT_EQ(lf.hazards[2].kind, HazardKind::Swing);
  EXPECT_TRUE(lf.hazards[2].left) << "the left edge is the default";
  // These distances keep clear of every rule: 100 to 250 is 150 m apart, and 250 and 550 are each
  // 150 m from the nearest save point.
  EXPECT_TRUE(lf.warnings.empty());
}

// Each entry a driver could not meet fairly is left out with its reason; the level plays.
TEST(LevelHazards, ReaderLeavesOutWhatADriverCouldNotMeetFairly) {
  struct Case {
    const char* what;
    const char* entry;
    const char* message;
  };
  // The entry at 50 also lies before the gate at 100, yet the message expected is the one about
  // the range, not the spacing.
  const Case cases[] = {
      {"unknown kind", R"({"kind": "volcano", "at": 200})",
       "hazards[1].kind: must be one of \"gate\", \"train\", \"swing\", got \"volcano\"; left out"},
      {"too near the start", R"({"kind": "gate", "at": 50})",
       "hazards[1].at: must be a number from 70 to 970, got 50; left out"},
      {"too near the finish", R"({"kind": "gate", "at": 990})",
       "hazards[1].at: must be a number from 70 to 970, got 990; left out"},
      {"on top of the one before", R"({"kind": "train", "at": 150})",
       "hazards[1].at: must be at least 80 m after the hazard before it (100 m), got 150; left "
       "out"},
      {"at a save point", R"({"kind": "swing", "at": 410})",
       "hazards[1].at: must be at least 30 m from a save point (400 m), got 410; left out"},
      {"no distance", R"({"kind": "gate"})", "hazards[1].at: is missing; left out"},
      {"not an object", "3", "hazards[1]: must be an object, got a number; left out"},
  };
  for (const Case& c : cases) {
    scenes::LevelFile lf;
    // The good gate goes first, which makes the bad entry hazards[1] and gives the spacing case
    // something to be too close to: 150 is only 50 m past 100, short of 80.
    ASSERT_TRUE(Read(std::string(R"([{"kind": "gate", "at": 100}, )") + c.entry + "]", lf))
        << c.what;
    // One hazard left means the bad entry went without taking its valid neighbour along.
    ASSERT_EQ(lf.hazards.size(), 1u) << c.what;
    EXPECT_FLOAT_EQ(lf.hazards[0].at, 100) << c.what;
    EXPECT_TRUE(Warned(lf, std::string("levels/level09.json: ") + c.message))
        << c.what << ": " << (lf.warnings.empty() ? "no warning" : lf.warnings.back());
  }
}

// On a course that turns back alongside itself a level crossing's track would run across the
// road coming back, and its train come out of nowhere there: left out. A gate there stays.
TEST(LevelHazards, ATrainWhoseTrackMeetsTheCourseAgainIsLeftOut) {
  // A half turn of radius 60 brings the road back parallel, 120 m to the right of the first
  // straight. The train names no side, so it has the default left, and is still expected to be
  // left out.
  const std::string text = R"({"level": 9, "name": "Hairpin", "theme": "city", "aiSpeed": 30,
      "timeToReach": 200, "levelReward": 10, "start": 10,
      "pieces": [{"type": "straight", "length": 300},
                 {"type": "bend", "direction": "right", "radius": 60, "angle": 180},
                 {"type": "straight", "length": 300}],
      "hazards": [{"kind": "train", "at": 150}, {"kind": "gate", "at": 250}]})";
  scenes::LevelFile lf;
  std::string error;
  ASSERT_TRUE(scenes::ParseLevelFile(text, "levels/level09.json", lf, &error)) << error;
  ASSERT_EQ(lf.hazards.size(), 1u);
  EXPECT_EQ(lf.hazards[0].kind, HazardKind::Gate);
  // The index is the entry's place in the file: the train is hazards[0] here, although the gate
  // now holds that place in `lf.hazards`.
  EXPECT_TRUE(Warned(lf,
                     "levels/level09.json: hazards[0].at: the train's track would cross the "
                     "road again"))
      << (lf.warnings.empty() ? "no warning" : lf.warnings.back());
}

TEST(LevelHazards, ABadOptionalFieldTakesItsDefault) {
  scenes::LevelFile lf;
  ASSERT_TRUE(Read(R"([{"kind": "swing", "at": 200, "side": "up", "offset": 90}])", lf));
  ASSERT_EQ(lf.hazards.size(), 1u);
  EXPECT_TRUE(lf.hazards[0].left);
  // An offset out of range is not clamped: 90 becomes 0, not the maximum of 60.
  EXPECT_FLOAT_EQ(lf.hazards[0].offset, 0);
  EXPECT_TRUE(Warned(lf, "hazards[0].side: must be one of \"left\", \"right\", got \"up\"; using"));
  EXPECT_TRUE(Warned(lf, "hazards[0].offset: must be a number from 0 to 60, got 90; using 0"));
}

TEST(LevelHazards, MoreThanTheLimitRefusesTheFile) {
  std::string list = "[";
  // `<=` writes one entry more than the limit, 31 for a limit of 30. All stand at 100 m, where the
  // spacing rule would drop the repeats, so the refusal shows that entries are counted as written.
  for (size_t i = 0; i <= scenes::kMaxHazards; ++i)
    list += std::string(i ? ", " : "") + R"({"kind": "gate", "at": 100})";
  list += "]";
  scenes::LevelFile lf;
  std::string error;
  EXPECT_FALSE(Read(list, lf, &error));
  // The numbers are spelled out, so a change to `kMaxHazards` must be made in this text too.
  EXPECT_EQ(error, "levels/level09.json: hazards: must be a list of 0 to 30 hazards, got 31");
}

}  // namespace
}  // namespace tethered
