#pragma once
// The game's three scenes.
#include "platform/engine.h"

namespace tethered::scenes {

inline constexpr int kStartupScene = 0;
inline constexpr int kMenuScene = 1;
inline constexpr int kLevelScene = 2;
inline constexpr const char* kMenuSceneName = "MainMenu";
inline constexpr const char* kLevelSceneName = "InGame";

void RegisterScenes(Engine& engine);

void BuildStartupScene(Engine& engine);
void BuildMenuScene(Engine& engine);
void BuildLevelScene(Engine& engine);

}  // namespace tethered::scenes
