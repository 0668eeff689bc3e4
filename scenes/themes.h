#pragma once
// The themes a level file can name, assets/data/themes.json (docs/themes.md): each theme's sky,
// fog, ground, scenery, music and stand-in picture.
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_file.h"
#include "platform/log.h"
#include "platform/render_settings.h"

namespace tethered::scenes {

inline constexpr const char* kThemesFile = "data/themes.json";

// The shapes of a theme's scenery; how each is drawn is the course builder's.
enum class SceneryShape { Hill, Tree, Peak, Pine, Rock, Building };

// Up to `count` shapes, each kept `reach` metres and more clear of the road.
struct SceneryScatter {
  SceneryShape shape = SceneryShape::Tree;
  int count = 0;
  float reach = 4;
  Color color{0.5f, 0.5f, 0.5f, 1};  // hills: their colour
};

struct Theme {
  std::string name;  // as level files name it: "sunny", "desert1", ...
  std::string list;  // the game's name for its list of levels ("sunnyThemeLevels")
  Sky sky;
  Color fog{0.7f, 0.75f, 0.8f, 1};
  Color groundColor{0.9f, 1, 0.85f, 1};
  std::string groundTexture = "grass";
  std::vector<SceneryScatter> scenery;        // scattered in this order
  std::string music = "level_music_sky.ogg";  // the level music, a clip in assets/sounds
  std::string picture;  // the level selection's picture of a level that has none of its own
};

struct ThemeTable {
  std::vector<Theme> themes;  // in the order the level scene scans them
  std::string menu;           // the theme whose sky and fog the menu shows

  const Theme* Find(std::string_view name) const;
  // The theme called `name`; an unknown name warns on `log` and gets the stand-in.
  const Theme& For(std::string_view name, Log& log) const;
  const Theme& Menu(Log& log) const { return For(menu, log); }
  std::vector<std::string> Names() const;
};

// The stand-in for an unknown theme, or for all of them when the file cannot be used: a plain
// sky and grass, no scenery.
const Theme& StandInTheme();

// Reads the file once. A missing or broken file, or a refused field, warns on `log` with the
// file and the field; a refused field takes the stand-in's value, and a theme without a usable
// name is left out.
ThemeTable ReadThemes(Log& log);
ThemeTable ReadThemes(const DataFile& file, Log& log);

}  // namespace tethered::scenes
