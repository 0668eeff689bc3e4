#pragma once
// Dangers that cross the road on a fixed cycle of game time: a crossing gate whose booms come
// down across both lanes, a train over a level crossing of the deck, and an arm that swings
// into one lane. Each warns with flashing lamps and a sound before anything reaches the lanes;
// a vehicle of the pair touched by the moving part has crashed.
#include <limits>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tethered {

enum class HazardKind { Gate, Train, Swing };
std::string_view HazardKindName(HazardKind kind);

enum class HazardPhase { Warning, Danger, Clear };

// One turn of a hazard, in seconds of game time, always in this order: the warning (lamps and
// sound, the lanes still free), the danger (the moving part in or across the lanes), then clear.
struct HazardCycle {
  float warning = 4;
  float danger = 6;
  float clear = 9;
  float Period() const { return warning + danger + clear; }
};

// The cycle each kind runs with; the builder and the tests take it from here.
HazardCycle CycleOf(HazardKind kind);

class RoadHazard : public Component {
 public:
  // Fairness: a player sees and hears every danger at least this long before it starts.
  static constexpr float kMinWarning = 2;
  // Half a vehicle's length and a little more: how far from the danger a vehicle's centre
  // stays safe.
  static constexpr float kVehicleReach = 3.5f;

  HazardKind kind = HazardKind::Gate;
  HazardCycle cycle;
  float offset = 0;    // seconds into its cycle at the level's start
  float at = 0;        // metres along the course where it crosses the road
  float zoneNear = 0;  // metres along the course: the moving part's reach on the road
  float zoneFar = 0;
  float roadWidth = 12;  // where it stands, for the train's run and the lamps
  // The moving parts: a gate's two boom pivots (left, then right), the train, the arm's pivot.
  std::vector<Ref<GameObject>> movers;
  std::vector<Ref<MeshRenderer>> lamps;  // flash in pairs while it warns or is dangerous
  Color lampGlow{1, 0.12f, 0.06f, 1};    // what a lit lamp gives off
  Ref<AudioSource> sound;                // looped while the lamps flash
  float trainLength = 38;
  float trainSpeed = 17;  // metres per second; the train leaves its portal as the warning starts

  // Seconds into the cycle now.
  double CycleTime() const;
  HazardPhase Phase() const;
  bool LampsOn() const { return Phase() != HazardPhase::Clear; }
  // Seconds until the next danger begins (0 while dangerous).
  float UntilDanger() const;
  // A vehicle's centre before this is short of the danger; past ClearLine it is through.
  float StopLine() const { return zoneNear - kVehicleReach; }
  float ClearLine() const { return zoneFar + kVehicleReach; }
  // Where the train's nose is along its track now (the road's middle at 0), for the train.
  float TrainNose() const;

  ~RoadHazard() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // The scene's hazards that are in play, in the order they were enabled.
  static std::vector<RoadHazard*> InPlay(Engine& engine);

 private:
  void Pose(double t);
  double start_ = 0;
  bool sounding_ = false;
};

// On each collider of a hazard's moving part: a touch of either vehicle of the pair is a crash.
class HazardContact : public Component {
 public:
  Ref<RoadHazard> hazard;
  void OnCollisionEnter(const Collision& collision) override;
  bool WantsUpdate() const override { return false; }
};

// What a driver of the pair does about the hazards ahead.
struct HazardAdvice {
  float speedLimit = std::numeric_limits<float>::infinity();  // m/s
  const RoadHazard* waitingFor = nullptr;                     // the hazard it stops for, if any
};

// The advice for a pair whose vehicles' centres are `rear` and `front` metres along the course,
// going `speed` m/s, cruising at `cruise` m/s when free and planning its stops at `decel` m/s^2. It
// goes through when it can be past the danger a margin before it starts, and stops short of the
// stop line otherwise; a warning that starts too close to stop in, even braking firmly, is driven
// through, which the warning's length allows.
HazardAdvice AdviseOnHazards(Engine& engine, float rear, float front, float speed, float cruise,
                             float decel);

// Keeps the computer driver of the pair from driving into a hazard: caps its top speed at the
// advice for the pair, and gives the level's speed back once through. Each hazard the player
// gets past is a "hazard" event ("what": "passed") with the seconds the pair stood at its line.
class HazardPacer : public Component {
 public:
  static constexpr float kDecel = 1.2f;  // m/s^2 it plans its stops with, gently for the chain
  void Update() override;
  const RoadHazard* WaitingFor() const { return waiting_; }

 private:
  const RoadHazard* waiting_ = nullptr;
  std::vector<const RoadHazard*> passed_;
  float stood_ = 0;  // seconds stood still at the next hazard's line
};

}  // namespace tethered
