#pragma once
// The driving sounds of the level scene, each on the object that makes it.
#include "platform/engine.h"

namespace tethered::scenes {

// Engine, tyres, wind and impacts on the player's vehicle body.
void AddPlayerSounds(Engine& e, GameObject& body);
// A quieter engine, panned and softened by its distance from `listener`, and impacts.
void AddComputerSounds(Engine& e, GameObject& body, GameObject* listener);
// An impact on each link, the creak and the snap on the chain (`root` holds the links).
void AddChainSounds(Engine& e, GameObject& root);

}  // namespace tethered::scenes
