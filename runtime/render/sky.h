/*
 * Holds a fixed table of sky descriptions and looks one up by name. FindSkyTheme hands the name to
 * FindSkyThemeImpl, which first turns a scene's material name into a theme name and then searches
 * the table. A match comes back as a copy, so a caller may alter its theme without changing what
 * the next caller gets.
 */
#pragma once
// The five procedural skies.
#include <optional>
#include <string_view>

#include "platform/math.h"

namespace tethered::render {

enum class Silhouette { None = 0, Mountains = 1, City = 2, Dunes = 3 };

struct SkyTheme {
  std::string_view name;
  Color zenith, horizon, ground;
  Color sunColor;  // glow and disc tint
  // For scale, 0.035 radians is about 2 degrees, so that disc spans about 4 degrees of sky.
  float sunSize;   // angular radius, radians
  float clouds;    // 0..1 cover
  Silhouette silhouette;
  Color silhouetteColor;
  Vec3 sunDirection;  // towards the sun, when the scene has no sun light
};

// By theme name ("sunny", ...) or by the level scene's material names ("sunnySkyBox",
// "desertSkyBox_1", ...); nullopt for any other name.
std::optional<SkyTheme> FindSkyTheme(std::string_view name);

inline std::optional<SkyTheme> FindSkyThemeImpl(std::string_view name) {
  // The sun directions are typed in roughly and normalized here, so a new entry needs the right
  // direction but not the exact length.
  static const SkyTheme themes[] = {
      {"sunny",
       {0.2f, 0.45f, 0.86f},
       {0.7f, 0.84f, 0.96f},
       {0.42f, 0.48f, 0.4f},
       {1.0f, 0.93f, 0.75f},
       0.035f,
       0.55f,
       Silhouette::None,
       {0.4f, 0.5f, 0.45f},
       Vec3{0.45f, 0.62f, 0.64f}.Normalized()},
      {"desertA",
       {0.3f, 0.42f, 0.74f},
       {1.0f, 0.72f, 0.46f},
       {0.62f, 0.42f, 0.26f},
       {1.0f, 0.62f, 0.3f},
       0.05f,
       0.15f,
       Silhouette::Dunes,
       {0.7f, 0.42f, 0.24f},
       Vec3{-0.6f, 0.22f, 0.77f}.Normalized()},
      {"desertB",
       {0.22f, 0.22f, 0.38f},
       {0.64f, 0.58f, 0.62f},
       {0.4f, 0.34f, 0.32f},
       {0.95f, 0.7f, 0.55f},
       0.04f,
       0.25f,
       Silhouette::Dunes,
       {0.36f, 0.3f, 0.32f},
       Vec3{0.5f, 0.16f, 0.85f}.Normalized()},
      {"mountain",
       {0.27f, 0.42f, 0.62f},
       {0.64f, 0.7f, 0.7f},
       {0.3f, 0.32f, 0.26f},
       {1.0f, 0.92f, 0.78f},
       0.03f,
       0.4f,
       Silhouette::Mountains,
       {0.28f, 0.32f, 0.3f},
       Vec3{-0.35f, 0.5f, 0.79f}.Normalized()},
      {"city",
       {0.36f, 0.54f, 0.78f},
       {0.76f, 0.8f, 0.82f},
       {0.35f, 0.36f, 0.36f},
       {1.0f, 0.94f, 0.82f},
       0.03f,
       0.3f,
       Silhouette::City,
       {0.32f, 0.36f, 0.42f},
       Vec3{0.3f, 0.55f, -0.78f}.Normalized()},
  };
  struct Alias {
    std::string_view alias, theme;
  };
  static const Alias aliases[] = {{"sunnySkyBox", "sunny"},
                                  {"desertSkyBox_1", "desertA"},
                                  {"desertSkyBox_2", "desertB"},
                                  {"mountainSkyBox", "mountain"},
                                  {"citySkyBox", "city"}};
  // "desertSkyBox_2" becomes "desertB" here, while a theme name passes through unchanged. No theme
  // name is also an alias, so going on after a match cannot replace the name twice. The comparison
  // is exact, including case.
  for (const auto& a : aliases)
    if (a.alias == name) name = a.theme;
  for (const auto& t : themes)
    if (t.name == name) return t;
  return std::nullopt;
}

inline std::optional<SkyTheme> FindSkyTheme(std::string_view name) {
  return FindSkyThemeImpl(name);
}

}  // namespace tethered::render
