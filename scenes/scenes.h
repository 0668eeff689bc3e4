#pragma once
// The game's three scenes.
#include "platform/engine.h"
#include "scenes/content.h"

namespace tethered::scenes {

inline constexpr int kStartupScene = 0;
inline constexpr int kMenuScene = 1;
inline constexpr int kLevelScene = 2;
inline constexpr const char* kMenuSceneName = "MainMenu";
inline constexpr const char* kLevelSceneName = "InGame";

// Reads the game's content (ReadGameContent), counts its levels (SetLevelCount) and registers
// the scenes built from it.
void RegisterScenes(Engine& engine);

void BuildStartupScene(Engine& engine);
void BuildMenuScene(Engine& engine, const GameContent& content);
void BuildLevelScene(Engine& engine, const GameContent& content);

}  // namespace tethered::scenes
