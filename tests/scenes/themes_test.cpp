// The themes file: what the shipped one gives each theme, and files broken in the ways a reader
// must survive, each fault named and the rest of the file still used.
#include <gtest/gtest.h>

#include <string>

#include "platform/assets.h"
#include "platform/pictures.h"
#include "scenes/themes.h"

namespace tethered::scenes {
namespace {

TEST(Themes, TheShippedFileGivesEveryThemeItsLookAndSound) {
  Log log;
  log.SetEcho(false);
  const ThemeTable table = ReadThemes(log);
  // A shipped file with any refused or unknown field would warn, so this also guards against
  // misspelt keys that the rows below do not compare.
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  // One expected row per theme. Adding, removing or reordering themes in the shipped file means
  // changing these rows too.
  struct Want {
    const char* name;
    const char* list;
    const char* sky;
    SkySilhouette silhouette;
    Color fog;
    const char* music;
  };
  // The rows in the order the level scene scans them; the second desert's levels take the
  // first desert sky.
  const Want want[] = {
      {"sunny",
       "sunnyThemeLevels",
       "sunnySkyBox",
       SkySilhouette::None,
       {0.733f, 0.792f, 0.807f, 1},
       "level_music_sky.ogg"},
      {"desert2",
       "desertTheme_2_Levels",
       "desertSkyBox_1",
       SkySilhouette::Dunes,
       {0.992f, 0.658f, 0.439f, 1},
       "level_music_heat.ogg"},
      {"desert1",
       "desertTheme_1_Levels",
       "desertSkyBox_2",
       SkySilhouette::Dunes,
       {0.498f, 0.478f, 0.521f, 1},
       "level_music_heat.ogg"},
      {"mountain",
       "mountainTheme_Levels",
       "mountainSkyBox",
       SkySilhouette::Mountains,
       {0.352f, 0.352f, 0.29f, 1},
       "level_music_sky.ogg"},
      {"city",
       "cityTheme_Levels",
       "citySkyBox",
       SkySilhouette::City,
       {0.65f, 0.662f, 0.635f, 1},
       "level_music_heat.ogg"},
  };
  // Asserted, because the loop below indexes `want` by the table's size and would run past its end
  // if the table were longer.
  ASSERT_EQ(table.themes.size(), std::size(want));
  for (size_t i = 0; i < table.themes.size(); ++i) {
    const Theme& t = table.themes[i];
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.name, want[i].name);
    EXPECT_EQ(t.list, want[i].list);
    EXPECT_EQ(t.sky.name, want[i].sky);
    EXPECT_EQ(t.sky.silhouette, want[i].silhouette);
    EXPECT_EQ(t.fog, want[i].fog);
    EXPECT_EQ(t.music, want[i].music);
    // The names are followed to the assets themselves, so a theme that names a missing sound or
    // picture fails here and not only when a level uses it.
    EXPECT_TRUE(ReadAsset("sounds/" + t.music));
    // The direction must have length 1, within 0.00001, and point above the horizon.
    EXPECT_NEAR(t.sky.sunDirection.Length(), 1, 1e-5f);
    EXPECT_GT(t.sky.sunDirection.y, 0);
    EXPECT_TRUE(HasPicture(t.groundTexture)) << t.groundTexture;
    EXPECT_TRUE(HasPicture(t.picture)) << t.picture;
    EXPECT_FALSE(t.scenery.empty());
  }
  EXPECT_EQ(table.menu, "sunny");
  // Compares addresses: Menu returns the entry inside the table, not a copy, so the reference is
  // good only as long as the table is.
  EXPECT_EQ(&table.Menu(log), &table.themes[0]);
}

// Read from text; the warnings it gave in `warnings`.
ThemeTable Read(const std::string& text, std::vector<std::string>& warnings) {
  // A new log for each call, so the warnings are those of this text alone.
  Log log;
  log.SetEcho(false);
  // The text is parsed under the real file's name, which is why the expected messages begin with
  // data/themes.json.
  const ThemeTable table = ReadThemes(DataFile::Parse(text, kThemesFile), log);
  // Copied out because the log ends with this function.
  warnings.assign(log.Recent().begin(), log.Recent().end());
  return table;
}

// Looks for a part of a message, so a test may leave out the file name or the ending.
bool Said(const std::vector<std::string>& warnings, const std::string& fragment) {
  for (const std::string& w : warnings)
    if (w.find(fragment) != std::string::npos) return true;
  return false;
}

TEST(Themes, ARefusedFieldKeepsTheStandInAndTheRestOfItsTheme) {
  std::vector<std::string> warnings;
  const ThemeTable table = Read(R"({"menu": "dusk", "themes": [
      {"name": "dusk", "sky": {"name": "duskSky", "zenith": [2, 0, 0], "clouds": 0.5,
                               "silhouette": "pyramids", "sunDirection": [0, -1, 0]},
       "fog": "grey", "ground": {"texture": "sand"}, "music": "dusk.ogg",
       "scenery": [{"shape": "hill", "count": 3, "reach": 50, "color": [0.5, 0.4, 0.3]},
                   {"shape": "volcano", "count": 2}, {"shape": "tree", "count": 5, "size": 2}]},
      {"sky": {}},
      {"name": "dusk", "sky": {}},
      {"name": "noon", "sky": {}, "colour": "blue"}]})",
                                warnings);
  // Four entries are given and two kept: the nameless one and the second "dusk" are left out, so
  // "noon", themes[3] in the file, becomes themes[1] here.
  ASSERT_EQ(table.themes.size(), 2u);
  const Theme& dusk = table.themes[0];
  const Theme& standIn = StandInTheme();
  EXPECT_EQ(dusk.sky.name, "duskSky");
  EXPECT_EQ(dusk.sky.zenith, standIn.sky.zenith);
  EXPECT_FLOAT_EQ(dusk.sky.clouds, 0.5f);
  EXPECT_EQ(dusk.sky.silhouette, standIn.sky.silhouette);
  // The sun given as [0, -1, 0] points straight down, below the horizon.
  EXPECT_EQ(dusk.sky.sunDirection, standIn.sky.sunDirection);
  EXPECT_EQ(dusk.fog, standIn.fog);
  EXPECT_EQ(dusk.groundTexture, "sand");
  EXPECT_EQ(dusk.groundColor, standIn.groundColor);
  EXPECT_EQ(dusk.music, "dusk.ogg");
  // The volcano is dropped, but the tree after it stays although its "size" is unknown, since an
  // unknown field is only ignored.
  ASSERT_EQ(dusk.scenery.size(), 2u);
  EXPECT_EQ(dusk.scenery[0].shape, SceneryShape::Hill);
  EXPECT_EQ(dusk.scenery[0].count, 3);
  EXPECT_EQ(dusk.scenery[0].color, (Color{0.5f, 0.4f, 0.3f, 1}));
  EXPECT_EQ(dusk.scenery[1].shape, SceneryShape::Tree);
  EXPECT_EQ(table.themes[1].name, "noon");
  EXPECT_EQ(table.menu, "dusk");
  // Indexes in the messages are places in the file, not in the finished table: the tree is
  // scenery[2] here and scenery[1] above.
  const char* said[] = {
      "data/themes.json: themes[0].sky.zenith: must be [r, g, b] or [r, g, b, a], each from 0 "
      "to 1, got [2,0,0]; using [0.2, 0.45, 0.86, 1]",
      "themes[0].sky.silhouette: must be one of \"none\", \"mountains\", \"city\", \"dunes\", got "
      "\"pyramids\"; using \"none\"",
      "themes[0].sky.sunDirection: must point above the horizon",
      "themes[0].fog: must be [r, g, b] or [r, g, b, a], each from 0 to 1, got a string",
      "themes[0].scenery[1].shape: must be one of \"hill\", \"tree\", \"peak\", \"pine\", "
      "\"rock\", \"building\", got \"volcano\"; left out",
      "themes[0].scenery[2].size: unknown field, ignored",
      "themes[1].name: is missing; the theme is left out",
      "themes[2].name: names a theme already given (\"dusk\"); using the first",
      "themes[3].colour: unknown field, ignored",
  };
  for (const char* s : said) EXPECT_TRUE(Said(warnings, s)) << s;
  // Nine faults and nine warnings, so nothing is reported twice and the many fields "noon" leaves
  // out add none.
  EXPECT_EQ(warnings.size(), std::size(said));
}

TEST(Themes, AnUnusableFileLeavesEveryLevelTheStandInLook) {
  struct Case {
    const char* text;
    const char* says;
  };
  // Text that is no JSON, a list at the top, an empty theme list and a number for the list. The
  // last two share one message, as both break the same rule of 1 to 64 themes.
  for (const Case& c : {Case{"", "data/themes.json: is not valid JSON"},
                        Case{"[1]", "data/themes.json: must be an object, got a list"},
                        Case{R"({"themes": []})", "themes: must be a list of 1 to 64 themes"},
                        Case{R"({"themes": 5})", "themes: must be a list of 1 to 64 themes"}}) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> warnings;
    const ThemeTable table = Read(c.text, warnings);
    EXPECT_TRUE(table.themes.empty());
    EXPECT_TRUE(Said(warnings, c.says));
    // A second log, so the message checked below must come from the lookup and not from reading
    // the file.
    Log log;
    log.SetEcho(false);
    EXPECT_EQ(&table.For("sunny", log), &StandInTheme());
    EXPECT_EQ(&table.Menu(log), &StandInTheme());
    EXPECT_TRUE(log.Contains("no theme \"sunny\"; using the stand-in look"));
  }
  // A menu naming no theme falls back to the first.
  std::vector<std::string> warnings;
  // A name alone is enough for a theme to be kept.
  const ThemeTable table = Read(R"({"menu": "moon", "themes": [{"name": "sun"}]})", warnings);
  // The fallback is written into the table, so `menu` names a theme that exists and not the "moon"
  // of the file.
  EXPECT_EQ(table.menu, "sun");
  EXPECT_TRUE(Said(warnings, "menu: must name one of the themes, got \"moon\"; using \"sun\""));
}

}  // namespace
}  // namespace tethered::scenes
