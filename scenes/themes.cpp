#include "scenes/themes.h"

#include <algorithm>

namespace tethered::scenes {

namespace {

constexpr size_t kMaxNameLength = 40;
constexpr size_t kMaxThemes = 64;
constexpr size_t kMaxScatters = 16;

// The index of a matched name is cast straight to SceneryShape, so this order must stay that of
// the enum: "peak" is 2, which is Peak.
const std::vector<std::string_view> kShapeNames = {"hill", "tree", "peak",
                                                   "pine", "rock", "building"};
// Cast by index to SkySilhouette in the same way; a reordering would change which silhouette a
// name selects.
const std::vector<std::string_view> kSilhouetteNames = {"none", "mountains", "city", "dunes"};

Sky ReadSky(const DataField& f, const Sky& base) {
  Sky sky = base;
  if (!f.Object("using the stand-in sky")) return sky;
  sky.name = f["name"].StringOr(1, kMaxNameLength, sky.name);
  sky.zenith = f["zenith"].ColorOr(sky.zenith);
  sky.horizon = f["horizon"].ColorOr(sky.horizon);
  sky.ground = f["ground"].ColorOr(sky.ground);
  sky.sunColor = f["sunColor"].ColorOr(sky.sunColor);
  sky.sunSize = static_cast<float>(f["sunSize"].NumberOr(0.001, 0.5, sky.sunSize));
  sky.clouds = static_cast<float>(f["clouds"].NumberOr(0, 1, sky.clouds));
  sky.silhouette = static_cast<SkySilhouette>(
      f["silhouette"].ChoiceOr(kSilhouetteNames, static_cast<size_t>(sky.silhouette)));
  sky.silhouetteColor = f["silhouetteColor"].ColorOr(sky.silhouetteColor);
  // Any direction with some height: the sun is never below the horizon.
  const Vec3 toSun = f["sunDirection"].VectorOr(-1, 1, sky.sunDirection);
  // Height is tested before the vector is scaled to length 1: {0, 0.5, 0.5} passes and becomes
  // about {0, 0.71, 0.71}, while a refused one leaves the base direction in place.
  if (toSun.y > 0.01f)
    sky.sunDirection = toSun.Normalized();
  else
    f["sunDirection"].Fail("must point above the horizon (y above 0.01)",
                           "the stand-in sun's direction");
  f.NoteUnknown({"name", "zenith", "horizon", "ground", "sunColor", "sunSize", "clouds",
                 "silhouette", "silhouetteColor", "sunDirection"});
  return sky;
}

std::vector<SceneryScatter> ReadScenery(const DataField& list) {
  std::vector<SceneryScatter> out;
  // A theme may omit its scenery without a fault. Further down, an entry that is no object or
  // names no known shape is skipped alone, and the others still count.
  if (!list.present() || !list.List(0, kMaxScatters, "shapes", "no scenery")) return out;
  for (size_t i = 0; i < list.size(); ++i) {
    const DataField f = list[i];
    if (!f.Object("left out")) continue;
    const auto shape = f["shape"].Choice(kShapeNames, "left out");
    if (!shape) continue;
    SceneryScatter s;
    s.shape = static_cast<SceneryShape>(*shape);
    s.count = static_cast<int>(f["count"].IntegerOr(0, 500, 0));
    s.reach = static_cast<float>(f["reach"].NumberOr(0.5, 500, s.reach));
    // Colour applies to hills only, so on another shape the key is noted as unknown.
    if (s.shape == SceneryShape::Hill) {
      s.color = f["color"].ColorOr(s.color);
      f.NoteUnknown({"shape", "count", "reach", "color"});
    } else {
      f.NoteUnknown({"shape", "count", "reach"});
    }
    out.push_back(s);
  }
  return out;
}

Theme ReadTheme(const DataField& f) {
  const Theme& base = StandInTheme();
  Theme t;
  // An empty name marks the theme as unusable; ReadThemes drops it after the other fields have
  // been read.
  t.name = f["name"].String(1, kMaxNameLength, "the theme is left out").value_or("");
  t.list = f["list"].StringOr(0, kMaxNameLength, t.name);
  t.sky = ReadSky(f["sky"], base.sky);
  t.fog = f["fog"].ColorOr(base.fog);
  if (const DataField ground = f["ground"]; ground.present() && ground.Object("a plain ground")) {
    t.groundColor = ground["color"].ColorOr(base.groundColor);
    t.groundTexture = ground["texture"].StringOr(0, kMaxNameLength, base.groundTexture);
    ground.NoteUnknown({"color", "texture"});
  }
  t.scenery = ReadScenery(f["scenery"]);
  t.music = f["music"].StringOr(1, 80, base.music);
  t.picture = f["picture"].StringOr(0, 80, base.picture);
  f.NoteUnknown({"name", "list", "sky", "fog", "ground", "scenery", "music", "picture"});
  return t;
}

}  // namespace

const Theme& StandInTheme() {
  static const Theme standIn = [] {
    Theme t;
    t.name = "stand-in";
    t.list = "stand-in";
    t.sky.name = "stand-in";
    t.sky.sunDirection = t.sky.sunDirection.Normalized();
    return t;
  }();
  return standIn;
}

const Theme* ThemeTable::Find(std::string_view name) const {
  // The pointer aims into `themes`, so it lasts only until the vector is next changed.
  for (const Theme& t : themes)
    if (t.name == name) return &t;
  return nullptr;
}

const Theme& ThemeTable::For(std::string_view name, Log& log) const {
  if (const Theme* t = Find(name)) return *t;
  log.Warning(std::string(kThemesFile) + ": no theme \"" + std::string(name) +
              "\"; using the stand-in look");
  return StandInTheme();
}

std::vector<std::string> ThemeTable::Names() const {
  std::vector<std::string> names;
  for (const Theme& t : themes) names.push_back(t.name);
  return names;
}

ThemeTable ReadThemes(Log& log) { return ReadThemes(DataFile::Read(kThemesFile), log); }

ThemeTable ReadThemes(const DataFile& file, Log& log) {
  ThemeTable table;
  const DataField root = file.Root();
  if (file.parsed() && root.Object("every level gets the stand-in look")) {
    const DataField list = root["themes"];
    if (list.List(1, kMaxThemes, "themes", "every level gets the stand-in look"))
      for (size_t i = 0; i < list.size(); ++i) {
        const DataField f = list[i];
        if (!f.Object("left out")) continue;
        Theme t = ReadTheme(f);
        if (t.name.empty()) continue;
        // Find searches the themes accepted so far, so the first of two equal names wins.
        if (table.Find(t.name)) {
          f["name"].Fail("names a theme already given (\"" + t.name + "\")", "the first");
          continue;
        }
        table.themes.push_back(std::move(t));
      }
    const std::string firstName = table.themes.empty() ? "" : table.themes.front().name;
    table.menu = root["menu"].StringOr(1, kMaxNameLength, firstName);
    if (!table.Find(table.menu) && !table.themes.empty())
      root["menu"].Fail("must name one of the themes, got \"" + table.menu + "\"",
                        "\"" + firstName + "\"");
    if (!table.Find(table.menu)) table.menu = firstName;
    root.NoteUnknown({"menu", "themes"});
  }
  file.ReportTo(log);
  return table;
}

}  // namespace tethered::scenes
