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
// Hooks of the chain sit this far above the road, and this far apart across it.
inline constexpr float kHookHeight = 0.8f;
inline constexpr float kChainSpan = 3.0f;

// Where the pair starts: the road's centre and its axes.
struct StartFrame {
  Vec3 centre;
  Vec3 forward{0, 0, 1};
  Vec3 right{1, 0, 0};
  Vec3 up{0, 1, 0};
};

// What the level needs of a garage vehicle: its model and its driving design.
struct VehicleRecordView {
  VehicleLook look;
  VehicleDesign design;
};
// The thirty garage vehicles, in garage order.
std::vector<VehicleRecordView> LevelVehicleRecords(Engine& e);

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
