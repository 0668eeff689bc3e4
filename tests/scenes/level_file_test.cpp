// The level file reader: what it accepts, its defaults, and a message for every kind of fault
// that names the file and the field.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "platform/assets.h"
#include "platform/engine.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/level_file.h"

namespace tethered::scenes {
namespace {

using Json = nlohmann::json;

// Checks the level reader at three depths: text handed straight to ParseLevelFile, files written
// to a temporary asset folder and read by LoadLevelFile, and the levels that ship with the game.
// Most parsing tests start from the one valid course built by Base, change a little of it, and
// compare the fields, warnings or error that come back. The fault table drives a single
// parameterised test, so a new rule needs only a new row. The shipped levels are then held to
// limits on driving time, clock and save point spacing.
constexpr const char* kName = "levels/level02.json";

// A valid course that uses each of the six piece types, with only the last optional fields left
// out. Many expected messages depend on its numbers. Across the ground it measures about 419.48 m,
// the two bends giving 47.12 and 52.36; the slopes of the ramp and the drop bring the road to the
// 421.036 m quoted in the fault table. The deck starts at the default 12 m, climbs to 18 and drops
// to 10. Changing a piece here shifts those figures and the piece indexes.
Json Base() {
  return Json::parse(R"({
    "level": 2, "name": "Charade Circuit", "theme": "desert1", "aiSpeed": 30,
    "timeToReach": 150, "levelReward": 120,
    "savePoints": [120, 300],
    "pieces": [
      {"type": "straight", "length": 100},
      {"type": "bend", "direction": "left", "radius": 60, "angle": 45},
      {"type": "ramp", "direction": "up", "length": 80, "rise": 6},
      {"type": "bankedBend", "direction": "right", "radius": 50, "angle": 60, "bankAngle": 10},
      {"type": "narrow", "length": 60, "width": 9},
      {"type": "drop", "length": 30, "depth": 8},
      {"type": "straight", "length": 50}
    ]})");
}

TEST(LevelFileTest, ReadsEveryPieceTypeWithDefaultsForOptionalFields) {
  LevelFile lf;
  std::string error;
  ASSERT_TRUE(ParseLevelFile(Base().dump(), kName, lf, &error)) << error;
  // Base gives no format, so this is the default, as are the road width, deck height, pillar
  // spacing, start and run-out checked further down.
  EXPECT_EQ(lf.format, 1);
  EXPECT_EQ(lf.level, 2);
  EXPECT_EQ(lf.name, "Charade Circuit");
  EXPECT_EQ(lf.theme, "desert1");
  EXPECT_FLOAT_EQ(lf.aiSpeed, 30);
  EXPECT_FLOAT_EQ(lf.timeToReach, 150);
  EXPECT_EQ(lf.levelReward, 120);
  EXPECT_FLOAT_EQ(lf.roadWidth, 12);
  EXPECT_FLOAT_EQ(lf.deckHeight, 12);
  EXPECT_FLOAT_EQ(lf.pillarSpacing, 30);
  EXPECT_FLOAT_EQ(lf.start, 10);
  EXPECT_FLOAT_EQ(lf.runOut, 40);
  // An absent finish stays empty in the file's data; FinishDistance works out the value when
  // asked.
  EXPECT_FALSE(lf.finish.has_value());
  EXPECT_TRUE(lf.warnings.empty());
  ASSERT_EQ(lf.pieces.size(), 7u);
  const auto& p = lf.pieces;
  EXPECT_EQ(p[0].type, PieceType::Straight);
  EXPECT_EQ(p[1].type, PieceType::Bend);
  EXPECT_FALSE(p[1].right);
  // A bend's length is its radius times its angle in radians, so 60 m through 45 degrees gives
  // about 47.12 m.
  EXPECT_NEAR(p[1].PlanLength(), 60 * 45 * kDegToRad, 1e-3f);
  EXPECT_EQ(p[2].type, PieceType::Ramp);
  EXPECT_FLOAT_EQ(p[2].rise, 6);
  EXPECT_EQ(p[3].type, PieceType::BankedBend);
  EXPECT_TRUE(p[3].right);
  EXPECT_FLOAT_EQ(p[3].bankAngle, 10);
  EXPECT_EQ(p[4].type, PieceType::Narrow);
  EXPECT_FLOAT_EQ(p[4].width, 9);
  EXPECT_EQ(p[5].type, PieceType::Drop);
  // The file gives a drop's depth as a positive 8, while Climb reports the change in height with
  // its sign.
  EXPECT_FLOAT_EQ(p[5].Climb(), -8);
  // The finish defaults to the end of the last piece.
  float sum = 0;
  // PathLength follows the slope and PlanLength only the ground, so adding up plan lengths here
  // would come out short by the extra on the ramp and the drop.
  for (const auto& piece : p) sum += piece.PathLength();
  EXPECT_FLOAT_EQ(lf.FinishDistance(), sum);
  EXPECT_EQ(lf.savePoints, (std::vector<float>{120, 300}));
}

// Builds a piece by hand, without the reader, to check the height curve alone. The slope must be
// zero at both ends so that the road joins flat neighbours without a kink.
TEST(LevelFileTest, RampsAndDropsEaseInAndOut) {
  CoursePiece ramp;
  ramp.type = PieceType::Ramp;
  ramp.length = 80;
  // A downward ramp is held as a negative rise; there is no separate direction to set on the
  // piece.
  ramp.rise = -6;  // going down
  EXPECT_FLOAT_EQ(ramp.HeightAt(0), 0);
  EXPECT_NEAR(ramp.HeightAt(80), -6, 1e-4f);
  EXPECT_NEAR(ramp.HeightAt(40), -3, 1e-4f);
  EXPECT_NEAR(ramp.SlopeAt(0), 0, 1e-6f);
  EXPECT_NEAR(ramp.SlopeAt(80), 0, 1e-5f);
  // An even slope would be -6 / 80 = -0.075 all the way. Being steeper than -0.1 in the middle is
  // what makes up for the flat ends.
  EXPECT_LT(ramp.SlopeAt(40), -0.1f);
  // Longer along the road than across the ground, but barely for a gentle slope.
  EXPECT_GT(ramp.PathLength(), 80.0f);
  EXPECT_LT(ramp.PathLength(), 80.5f);
}

TEST(LevelFileTest, OptionalFieldsAreReadAndUnknownOnesWarn) {
  Json j = Base();
  j["format"] = 1;
  j["roadWidth"] = 14;
  j["deckHeight"] = 20;
  j["pillarSpacing"] = 45;
  j["start"] = 25;
  // Must lie beyond the last save point at 300 and within the 421 m of road, or the reader would
  // refuse the file.
  j["finish"] = 350;
  j["runOut"] = 60;
  j["scenery"] = "lots";             // a field a later format may add
  j["pieces"][0]["colour"] = "red";  // likewise inside a piece
  j["_note"] = "designer's comment";
  LevelFile lf;
  std::string error;
  ASSERT_TRUE(ParseLevelFile(j.dump(), kName, lf, &error)) << error;
  EXPECT_FLOAT_EQ(lf.roadWidth, 14);
  EXPECT_FLOAT_EQ(lf.deckHeight, 20);
  EXPECT_FLOAT_EQ(lf.pillarSpacing, 45);
  EXPECT_FLOAT_EQ(lf.start, 25);
  EXPECT_FLOAT_EQ(lf.FinishDistance(), 350);
  EXPECT_FLOAT_EQ(lf.runOut, 60);
  // Three unfamiliar fields went in but only two warnings come out: the name that starts with an
  // underscore is accepted silently.
  ASSERT_EQ(lf.warnings.size(), 2u);
  EXPECT_EQ(lf.warnings[0], "levels/level02.json: scenery: unknown field, ignored");
  EXPECT_EQ(lf.warnings[1], "levels/level02.json: pieces[0].colour: unknown field, ignored");
}

// One row of the fault table: a change that spoils the valid course, and the exact message it must
// produce. The first field also becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores.
struct BadCase {
  const char* what;
  std::function<void(Json&)> change;
  const char* message;  // everything after "levels/level02.json: "
};

// GoogleTest finds this by argument lookup, so it must stay in the same namespace as BadCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class BadLevelFileTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLevelFileTest, IsRefusedNamingFileAndField) {
  Json j = Base();
  // The change is applied to a fresh copy of the course, so no case can affect another.
  GetParam().change(j);
  LevelFile lf;
  // The value differs from the 2 in the course, so a reader that stored fields before finding the
  // fault would be caught below.
  lf.level = 99;  // untouched on failure
  std::string error;
  EXPECT_FALSE(ParseLevelFile(j.dump(), kName, lf, &error));
  // The whole message is compared, not just part of it, so rewording an error or changing a limit
  // in the reader means changing the row here too.
  EXPECT_EQ(error, std::string(kName) + ": " + GetParam().message);
  EXPECT_EQ(lf.level, 99);
  EXPECT_TRUE(lf.pieces.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, BadLevelFileTest, ::testing::Values(
    BadCase{"whole", [](Json& j) { j = Json::array({1, 2}); },
            "must be an object, got a list"},
    BadCase{"levelMissing", [](Json& j) { j.erase("level"); }, "level: is missing"},
    BadCase{"levelRange", [](Json& j) { j["level"] = 100; },
            "level: must be a whole number from 1 to 99, got 100"},
    BadCase{"levelFraction", [](Json& j) { j["level"] = 2.5; },
            "level: must be a whole number from 1 to 99, got 2.5"},
    BadCase{"formatNewer", [](Json& j) { j["format"] = 2; },
            "format: must be a whole number from 1 to 1, got 2"},
    BadCase{"nameMissing", [](Json& j) { j.erase("name"); }, "name: is missing"},
    BadCase{"nameEmpty", [](Json& j) { j["name"] = ""; },
            "name: must be a string of 1 to 40 characters, got \"\""},
    BadCase{"themeMissing", [](Json& j) { j.erase("theme"); }, "theme: is missing"},
    BadCase{"themeType", [](Json& j) { j["theme"] = 7; },
            "theme: must be a string of 1 to 40 characters, got a number"},
    BadCase{"aiSpeedMissing", [](Json& j) { j.erase("aiSpeed"); }, "aiSpeed: is missing"},
    BadCase{"aiSpeedRange", [](Json& j) { j["aiSpeed"] = 500; },
            "aiSpeed: must be a number from 5 to 120, got 500"},
    BadCase{"stormType", [](Json& j) { j["storm"] = "yes"; },
            "storm: must be true or false, got a string"},
    BadCase{"timeType", [](Json& j) { j["timeToReach"] = "fast"; },
            "timeToReach: must be a number from 10 to 3600, got a string"},
    BadCase{"timeRange", [](Json& j) { j["timeToReach"] = -5; },
            "timeToReach: must be a number from 10 to 3600, got -5"},
    BadCase{"timeHuge", [](Json& j) { j["timeToReach"] = 1e300; },
            "timeToReach: must be a number from 10 to 3600, got 1e+300"},
    BadCase{"rewardMissing", [](Json& j) { j.erase("levelReward"); }, "levelReward: is missing"},
    BadCase{"rewardType", [](Json& j) { j["levelReward"] = true; },
            "levelReward: must be a whole number from 0 to 100000, got true or false"},
    BadCase{"roadWidth", [](Json& j) { j["roadWidth"] = 50; },
            "roadWidth: must be a number from 8 to 30, got 50"},
    BadCase{"deckHeight", [](Json& j) { j["deckHeight"] = 1; },
            "deckHeight: must be a number from 4 to 200, got 1"},
    BadCase{"piecesMissing", [](Json& j) { j.erase("pieces"); }, "pieces: is missing"},
    BadCase{"piecesType", [](Json& j) { j["pieces"] = Json::object(); },
            "pieces: must be a list of 1 to 200 road pieces, got an object"},
    BadCase{"piecesEmpty", [](Json& j) { j["pieces"] = Json::array(); },
            "pieces: must be a list of 1 to 200 road pieces, got 0"},
    BadCase{"pieceNotObject", [](Json& j) { j["pieces"][0] = 5; },
            "pieces[0]: must be an object, got a number"},
    BadCase{"pieceNoType", [](Json& j) { j["pieces"][2].erase("type"); },
            "pieces[2].type: is missing (one of \"straight\", \"bend\", \"bankedBend\", \"ramp\", "
            "\"narrow\", \"drop\")"},
    BadCase{"pieceUnknownType", [](Json& j) { j["pieces"][1]["type"] = "spiral"; },
            "pieces[1].type: must be one of \"straight\", \"bend\", \"bankedBend\", \"ramp\", "
            "\"narrow\", \"drop\", got \"spiral\""},
    BadCase{"lengthType", [](Json& j) { j["pieces"][0]["length"] = "long"; },
            "pieces[0].length: must be a number from 1 to 2000, got a string"},
    BadCase{"lengthMissing", [](Json& j) { j["pieces"][6].erase("length"); },
            "pieces[6].length: is missing"},
    BadCase{"radius", [](Json& j) { j["pieces"][3]["radius"] = -4; },
            "pieces[3].radius: must be a number from 8 to 500, got -4"},
    BadCase{"radiusWideRoad", [](Json& j) { j["roadWidth"] = 20; j["pieces"][1]["radius"] = 10; },
            "pieces[1].radius: must be a number from 12 to 500, got 10"},
    BadCase{"direction", [](Json& j) { j["pieces"][1]["direction"] = "up"; },
            "pieces[1].direction: must be one of \"left\", \"right\", got \"up\""},
    BadCase{"angle", [](Json& j) { j["pieces"][1]["angle"] = 270; },
            "pieces[1].angle: must be a number from 1 to 180, got 270"},
    BadCase{"bankMissing", [](Json& j) { j["pieces"][3].erase("bankAngle"); },
            "pieces[3].bankAngle: is missing"},
    BadCase{"bankRange", [](Json& j) { j["pieces"][3]["bankAngle"] = 45; },
            "pieces[3].bankAngle: must be a number from 1 to 30, got 45"},
    BadCase{"rampDirection", [](Json& j) { j["pieces"][2]["direction"] = "left"; },
            "pieces[2].direction: must be one of \"up\", \"down\", got \"left\""},
    BadCase{"rampSteep", [](Json& j) { j["pieces"][2]["length"] = 20; j["pieces"][2]["rise"] = 8; },
            "pieces[2].rise: must be at most a quarter of the length (5 m here), got 8"},
    BadCase{"narrowTooNarrow", [](Json& j) { j["pieces"][4]["width"] = 6; },
            "pieces[4].width: must be a number from 8 to 12, got 6"},
    BadCase{"narrowWider", [](Json& j) { j["pieces"][4]["width"] = 14; },
            "pieces[4].width: must be a number from 8 to 12, got 14"},
    BadCase{"dropSteep", [](Json& j) { j["pieces"][5]["depth"] = 20; },
            "pieces[5].depth: must be at most 0.4 times the length (12 m here), got 20"},
    BadCase{"dropToGround", [](Json& j) { j["deckHeight"] = 5; },
            "pieces[5].depth: brings the road down to 3 m above the ground; it must stay at "
            "least 4 m up"},
    BadCase{"downRampToGround", [](Json& j) {
              // With the deck at 5 m, a descent of 6 m ends at -1 m. The fault is reported for the
              // ramp at index 2, before the later drop is considered.
              j["deckHeight"] = 5;
              j["pieces"][2]["direction"] = "down";
            },
            "pieces[2].rise: brings the road down to -1 m above the ground; it must stay at "
            "least 4 m up"},
    BadCase{"savePointsType", [](Json& j) { j["savePoints"] = 100; },
            "savePoints: must be a list of 0 to 10 distances, got a number"},
    BadCase{"savePointType", [](Json& j) { j["savePoints"][1] = "end"; },
            "savePoints[1]: must be a distance in metres, got a string"},
    BadCase{"savePointBeyond", [](Json& j) { j["savePoints"][1] = 5000; },
            "savePoints[1]: must lie between the start (10 m) and the finish (421.036 m), got "
            "5000"},
    BadCase{"savePointBeforeStart", [](Json& j) { j["savePoints"][0] = 5; },
            "savePoints[0]: must lie between the start (10 m) and the finish (421.036 m), got 5"},
    BadCase{"savePointsOrder", [](Json& j) { j["savePoints"] = {300, 120}; },
            "savePoints[1]: must come after the save point before it (300 m), got 120"},
    BadCase{"savePointAfterFinish", [](Json& j) { j["finish"] = 200; },
            "savePoints[1]: must lie between the start (10 m) and the finish (200 m), got 300"},
    BadCase{"finishBeyond", [](Json& j) { j["finish"] = 1000; },
            "finish: must be a number from 20 to 421.036, got 1000"},
    BadCase{"startTooLate", [](Json& j) { j["start"] = 420; },
            "start: must be a number from 0 to 401.036, got 420"},
    BadCase{"courseTooShort", [](Json& j) {
              // The save points at 120 and 300 also lie beyond this 12 m road, yet the message is
              // about the pieces: the length of the course is judged first.
              j["pieces"] = Json::array({{{"type", "straight"}, {"length", 12}}});
            },
            "pieces: make a course of 12 m; at least 20 m are needed"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.what); });
// clang-format on

// A course that curls back onto its own road is refused at the piece that does it; one that
// climbs over itself is a bridge and is fine.
TEST(LevelFileTest, RoadMayBridgeItselfButNeverRunIntoItself) {
  // Lays out a loop that returns over its own beginning: 50 m out, a half turn 60 m to the right,
  // 60 m back while climbing, and another half turn onto the first line. That second turn ends 10
  // m behind the start, heading along the first straight, and the last piece runs over it. Only
  // the rise decides whether the two roads meet or pass.
  auto loop = [](float rise) {
    Json j = Base();
    j.erase("savePoints");
    j["pieces"] = Json::array({
        {{"type", "straight"}, {"length", 50}},
        {{"type", "bend"}, {"direction", "right"}, {"radius", 30}, {"angle", 180}},
        {{"type", "ramp"}, {"direction", "up"}, {"length", 60}, {"rise", rise}},
        {{"type", "bend"}, {"direction", "right"}, {"radius", 30}, {"angle", 180}},
        {{"type", "straight"}, {"length", 60}},
    });
    return j.dump();
  };
  LevelFile lf;
  std::string error;
  // A rise of 3 m is under the 8 m needed to pass above. The second half turn is blamed, not the
  // last straight, because its end is already 10 m from the first piece, inside the 14 m limit.
  EXPECT_FALSE(ParseLevelFile(loop(3), kName, lf, &error));
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(error.rfind("levels/level02.json: pieces[3]: runs into the road ", 0), 0u) << error;
  EXPECT_NE(error.find("(pieces[0])"), std::string::npos) << error;
  EXPECT_NE(error.find("roads must stay 14 m apart or pass 8 m above each other"),
            std::string::npos)
      << error;
  // With a rise of 10 m the same ground plan clears the 8 m limit. The ramp stays legal too, since
  // a quarter of its 60 m length is 15 m.
  EXPECT_TRUE(ParseLevelFile(loop(10), kName, lf, &error)) << error;
}

TEST(LevelFileTest, TextThatIsNotJsonSaysWhereItBreaks) {
  const char* texts[] = {"", "{", "{\"level\": 2,}", "nonsense"};
  for (const char* text : texts) {
    LevelFile lf;
    std::string error;
    EXPECT_FALSE(ParseLevelFile(text, kName, lf, &error)) << text;
    EXPECT_EQ(error.rfind("levels/level02.json: is not valid JSON (", 0), 0u) << error;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  }
}

TEST(LevelFileTest, FileNamesCarryTwoDigits) {
  EXPECT_EQ(LevelFileName(1), "levels/level01.json");
  EXPECT_EQ(LevelFileName(12), "levels/level12.json");
}

TEST(LevelFileTest, LoaderRefusesLevelsThatDoNotExist) {
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  // One below the range, one negative and one just above it. The numbers are refused as such, with
  // a different message from the one for a file that is absent.
  for (int n : {0, -3, 100}) {
    LevelFile lf;
    std::string error;
    EXPECT_FALSE(LoadLevelFile(e, n, lf, &error));
    EXPECT_EQ(error, LevelFileName(n) + ": no such level; levels run from 1 to 99");
  }
}

// Level files from a stand-in assets folder: a missing one, one that claims another level, a
// broken one, and one with a field from a later layout.
class LevelLoaderTest : public ::testing::Test {
 protected:
  // Swaps the program's asset source for a temporary folder, so that LoadLevelFile reads what the
  // test writes. The test's name is part of the folder's name, which keeps the tests of this
  // fixture apart.
  LevelLoaderTest() {
    e.Get<Log>().SetEcho(false);
    dir = std::filesystem::temp_directory_path() /
          ("tethered_levels_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Write opens files inside this folder, and an output stream does not create missing
    // directories.
    std::filesystem::create_directories(dir / "levels");
    // The source that was in place is kept, to be put back by the destructor.
    saved = SetAssetSource(AssetFolder(dir));
  }
  // The earlier source goes back first, so the asset source no longer points at the folder when it
  // is deleted. The error code overload keeps a failed removal from throwing out of the
  // destructor.
  ~LevelLoaderTest() override {
    SetAssetSource(std::move(saved));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // The number sets only the file's name; the text may claim another level, which the mismatch
  // test relies on. The stream is a temporary, so the file is flushed and closed by the end of the
  // statement, before a test loads it.
  void Write(int level, const std::string& text) {
    std::ofstream(dir / LevelFileName(level)) << text;
  }

  RuntimeEngine e;
  std::filesystem::path dir;
  std::unique_ptr<AssetSource> saved;
};

TEST_F(LevelLoaderTest, RefusesMissingMismatchedAndBrokenFilesNamingThem) {
  Json two = Base();
  // The text claims level 3 but is stored under the name for level 2.
  two["level"] = 3;
  Write(2, two.dump());
  // Cut off after a key, so the parser runs out of text where a value should be.
  Write(3, "{\"level\": 3, \"theme\": ");
  struct Case {
    int level;
    std::string message;
  } cases[] = {
      {4, "levels/level04.json: cannot be read (missing from the assets)"},
      {2, "levels/level02.json: level: must be 2 to match the file's name, got 3"},
      {3, "levels/level03.json: is not valid JSON ("},
  };
  for (const Case& c : cases) {
    LevelFile lf;
    std::string error;
    EXPECT_FALSE(LoadLevelFile(e, c.level, lf, &error)) << c.level;
    // Only the beginning is compared, because the JSON message continues with the parser's own
    // details after the bracket.
    EXPECT_EQ(error.substr(0, c.message.size()), c.message);
    EXPECT_TRUE(lf.pieces.empty());
  }
}

TEST_F(LevelLoaderTest, LoadsAGoodFileAndLogsFieldsItDoesNotKnow) {
  Json five = Base();
  five["level"] = 5;
  // LoadLevelFile has no list of warnings in its arguments, so the test looks for this one in the
  // engine's log.
  five["weather"] = Json::array();
  five["props"] = Json::array();  // read by the props builder, so not unknown
  Write(5, five.dump());
  LevelFile lf;
  std::string error;
  ASSERT_TRUE(LoadLevelFile(e, 5, lf, &error)) << error;
  EXPECT_EQ(lf.level, 5);
  EXPECT_EQ(lf.pieces.size(), 7u);
  EXPECT_TRUE(e.Get<Log>().Contains("levels/level05.json: weather: unknown field, ignored"));
  EXPECT_FALSE(e.Get<Log>().Contains("props: unknown field"));
}

// What is expected of one shipped level. The level number picks the file and also sets the range
// of driving times allowed.
struct Shipped {
  int level;
  const char* theme;
  float aiSpeedKmh;  // the computer driver's speed in this level
  int reward;
};

class ShippedLevelTest : public ::testing::TestWithParam<Shipped> {};

TEST_P(ShippedLevelTest, ParsesWithPlausibleLimitsAndSavePoints) {
  const Shipped& s = GetParam();
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  LevelFile lf;
  std::string error;
  ASSERT_TRUE(LoadLevelFile(e, s.level, lf, &error)) << error;
  EXPECT_EQ(lf.theme, s.theme);
  EXPECT_FLOAT_EQ(lf.aiSpeed, s.aiSpeedKmh);
  EXPECT_FALSE(lf.name.empty());
  EXPECT_EQ(lf.levelReward, s.reward);
  // Measured from the beginning of the road, not from the start position, so the driving time
  // below takes lf.start off.
  const float length = lf.FinishDistance();
  // Courses are brisk: at the computer driver's speed the bare distance takes about a minute on
  // the first level and under three on the last; later levels ask more of the road, not more road.
  const float drive = (length - lf.start) / (s.aiSpeedKmh / 3.6f);
  // The range moves up with the level: level 1 must take 40 to 70 seconds and level 10 from 76 to
  // 115. At level 1's 25 km/h, or 6.94 m/s, that means roughly 278 to 486 m between start and
  // finish.
  EXPECT_GE(drive, 40 + 4 * (s.level - 1));
  EXPECT_LE(drive, 70 + 5 * (s.level - 1));
  EXPECT_LE(lf.timeToReach, 240) << "more than four minutes on the clock";
  // The limits come from driving (the balance test holds them to it); a pair at the computer
  // driver's speed, losing time to the count-down, the start and the brake taps, needs a third
  // as long again as the bare distance, and the early levels leave the most to spare.
  EXPECT_GT(lf.timeToReach, drive * 1.2f);
  // Together with the check above, this ties the clock to the distance: a 60 second drive needs a
  // limit between 72 and 132 seconds.
  EXPECT_LT(lf.timeToReach, drive * 2.2f);
  // Two to four save points, so that a crash costs at most about a third of the course (a little
  // more where a save point moves off a slope, never more than --check-levels allows).
  ASSERT_GE(lf.savePoints.size(), 2u);
  ASSERT_LE(lf.savePoints.size(), 4u);
  // Beginning at the start position makes the first stretch count like the others. For a 500 m
  // course each gap must lie between 60 and 225 m, which also forces the save points into rising
  // order.
  float previous = lf.start;
  for (float d : lf.savePoints) {
    EXPECT_GT(d - previous, length * 0.12f);
    EXPECT_LT(d - previous, length * 0.45f);
    previous = d;
  }
  // After the loop this still holds the last save point, so the final stretch to the finish gets
  // the same limits.
  EXPECT_GT(length - previous, length * 0.12f);
  EXPECT_LT(length - previous, length * 0.45f);
}

// Themes and computer speeds as the game's tables give them; rewards growing level by level.
INSTANTIATE_TEST_SUITE_P(
    Levels, ShippedLevelTest,
    ::testing::Values(Shipped{1, "sunny", 25, 100}, Shipped{2, "desert1", 30, 120},
                      Shipped{3, "mountain", 30, 150}, Shipped{4, "sunny", 35, 175},
                      Shipped{5, "city", 40, 200}, Shipped{6, "mountain", 45, 225},
                      Shipped{7, "city", 40, 250}, Shipped{8, "mountain", 30, 275},
                      Shipped{9, "city", 30, 300}, Shipped{10, "sunny", 30, 325},
                      Shipped{11, "mountain", 30, 350}, Shipped{12, "desert1", 30, 375},
                      Shipped{13, "city", 30, 400}, Shipped{14, "sunny", 30, 425},
                      Shipped{15, "mountain", 30, 450}, Shipped{16, "city", 30, 475},
                      Shipped{17, "city", 30, 500}, Shipped{18, "mountain", 30, 525},
                      Shipped{19, "desert1", 30, 550}, Shipped{20, "mountain", 35, 575},
                      Shipped{21, "mountain", 28, 600}, Shipped{22, "desert2", 25, 625},
                      Shipped{23, "mountain", 32, 650}, Shipped{24, "desert2", 33, 675},
                      Shipped{25, "desert2", 35, 700}),
    [](const ::testing::TestParamInfo<Shipped>& info) {
      // Names each case after its level, so that a failure or a test filter reads Level7 instead
      // of a bare index.
      return "Level" + std::to_string(info.param.level);
    });

TEST(LevelFileTest, ShippedLevelsUseThePiecesTheirDesignsAskFor) {
  RuntimeEngine e;
  e.Get<Log>().SetEcho(false);
  // Tells whether a course has at least one piece of the given type. The checks on levels 2 and 3
  // therefore set a minimum and leave the designer free to add other pieces.
  auto has = [](const LevelFile& lf, PieceType t) {
    for (const auto& p : lf.pieces)
      if (p.type == t) return true;
    return false;
  };
  LevelFile one, two, three;
  std::string error;
  ASSERT_TRUE(LoadLevelFile(e, 1, one, &error)) << error;
  ASSERT_TRUE(LoadLevelFile(e, 2, two, &error)) << error;
  ASSERT_TRUE(LoadLevelFile(e, 3, three, &error)) << error;
  // Level 1 is easy: flat, gentle bends only.
  for (const auto& p : one.pieces) {
    EXPECT_TRUE(p.type == PieceType::Straight || p.type == PieceType::Bend);
    // The radius is checked for bends alone, since a straight has none to speak of.
    if (p.type == PieceType::Bend) {
      EXPECT_GE(p.radius, 60);
    }
  }
  EXPECT_TRUE(has(two, PieceType::Bend));
  EXPECT_TRUE(has(two, PieceType::Ramp));
  EXPECT_TRUE(has(two, PieceType::Narrow));
  EXPECT_TRUE(has(three, PieceType::Ramp));
  EXPECT_TRUE(has(three, PieceType::BankedBend));
  EXPECT_TRUE(has(three, PieceType::Drop));
}

}  // namespace
}  // namespace tethered::scenes
