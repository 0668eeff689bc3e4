#pragma once
// The level scene's vehicles and chain: the player's entries (one per garage vehicle, each an
// entry whose first child is the body), the computer vehicles, and the chain between them.
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/vehicle.h"

namespace tethered::scenes {

inline constexpr int kVehicleLayer = 8;
inline constexpr int kLinkLayer = 9;
// Hooks of the chain sit this far above the road, and this far apart across it when both
// vehicles ride their lane centres. High enough that the hanging chain clears the road when the
// bodies bounce on the bumps of a fast course: a link that strikes the road at speed jerks every
// joint at once.
inline constexpr float kHookHeight = 1.0f;
inline constexpr float kChainSpan = 3.0f;
// Each hook sits this far from its body's centre line, whatever the body's width, so on their
// lanes (5 m apart) every pair of vehicles has its hooks kChainSpan apart and the same slack in
// the chain: a hook on each body's side would leave a narrow pair's chain almost taut and let a
// wide pair's drag on the road. On a wide body the hook is set into its side.
inline constexpr float kHookReach = 1.0f;

// Where the pair starts: the road's centre and its axes.
struct StartFrame {
  Vec3 centre;
  Vec3 forward{0, 0, 1};
  Vec3 right{1, 0, 0};
  Vec3 up{0, 1, 0};
};

// A driving design whose wheels, body and mass fit the model of `look`.
VehicleDesign DesignForLook(const VehicleLook& look, const VehicleDesign& base);
// Height of a body's origin above the road at rest.
float BodyHeight(const VehicleDesign& design);

// An entry for the player: the entry's origin is the body's chain hook on its right side.
GameObject& BuildPlayerEntry(Engine& e, const std::string& name, const VehicleLook& look,
                             const VehicleDesign& design);
// A computer vehicle: the entry is the body; it carries the driver and AiManager, whose
// chainAttachPos and chainHolder fit this vehicle at `start`.
GameObject& BuildComputerEntry(Engine& e, const std::string& name, const VehicleLook& look,
                               const VehicleDesign& design, const StartFrame& start);

struct LevelChain {
  GameObject* root = nullptr;   // carries ChainLink; children are the links
  GameObject* left = nullptr;   // chainJointLeft
  GameObject* right = nullptr;  // chainJointRight
};
// The chain hanging across the start between the two hooks, its ends ready to be fastened.
LevelChain BuildLevelChain(Engine& e, const StartFrame& start);

}  // namespace tethered::scenes
