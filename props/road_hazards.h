#pragma once
// Dangers that cross the road on a fixed cycle of game time: a crossing gate whose booms come
// down across both lanes, a train over a level crossing of the deck, and an arm that swings
// into one lane. Each warns with flashing lamps and a sound before anything reaches the lanes;
// a vehicle of the pair touched by the moving part has crashed.
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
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

// The stop-or-go rule for a hazard laid out for `speed` m/s: how far before its stop line its
// decision line lies, from where a driver at that speed still stops gently (at most 3 m/s^2,
// after half a second's reaction).
float DecisionGap(float speed);
// The seconds of warning a hazard whose danger runs `zone` metres from stop line to clear line
// needs at `speed`: for a pair just past the decision line to get its rear vehicle through.
float WarningNeeded(float speed, float zone);
// The seconds of quiet after a danger a pair stood at the line needs to get through from rest,
// with the next warning's seconds after it.
float ClearNeeded(float speed, float zone, float warning);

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
  float roadWidth = 12;     // where it stands, for the train's run and the lamps
  float speed = 35 / 3.6f;  // m/s: the course speed its warning and decision line are set for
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
  // Where a driver who sees the lamps come on is too close to stop gently and drives on.
  float DecisionLine() const { return StopLine() - DecisionGap(speed); }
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

// How a driver who heeds the lamps meets a hazard. The call is made once, as the lamps come on
// (or come into sight), from where the pair's front stands and nothing else: short of the
// hazard's decision line it stops at the stop line, past it it drives on through. Every driver
// that heeds them (the computer partner, the built-in player, the novice) makes the same call
// from the same view, so the pair never splits at the line; the hazard's warning is long enough
// for either answer at the course's speeds (WarningNeeded).
struct LitHazard {
  const void* id = nullptr;  // which hazard: compared, never followed
  float gap = 0;             // metres from the pair's front to its stop line; < 0 past it
  float decideGap = 0;       // how far short of the stop line its decision line lies
  float speed = 0;           // the course speed it was laid out for, m/s
};

// The lit hazards a pair whose vehicles' centres are `rear` and `front` metres along the course
// can make out, and has not yet got past.
std::vector<LitHazard> LitHazardsInSight(Engine& engine, float rear, float front);

class HazardCalls {
 public:
  static constexpr float kSight = 150;       // metres at which a hazard's lamps are made out
  static constexpr float kPlanDecel = 1.2f;  // m/s^2 a stop called early is planned with

  // Takes in what is lit now and answers the speed the pair may go at, m/s (infinity when no
  // stop is called). A hazard whose lamps went out, or that is behind, is forgotten.
  float Cap(const std::vector<LitHazard>& lit);
  // The hazard a stop is called for, the nearest when several.
  const void* WaitingFor() const { return waiting_; }
  void Forget() { calls_.clear(), waiting_ = nullptr; }

 private:
  struct Call {
    const void* id;
    bool stop;
    float decel;  // m/s^2 the stop is made with
  };
  std::vector<Call> calls_;
  const void* waiting_ = nullptr;
};

// Keeps the computer driver of the pair from driving into a hazard: caps its top speed at the
// advice for the pair, and gives the level's speed back once through. Each hazard the player
// gets past is a "hazard" event ("what": "passed") with the seconds the pair stood at its line
// ("stood") and the seconds holding back for it cost ("lost").
class HazardPacer : public Component {
 public:
  void Update() override;
  const RoadHazard* WaitingFor() const {
    return static_cast<const RoadHazard*>(calls_.WaitingFor());
  }

 private:
  HazardCalls calls_;
  std::vector<const RoadHazard*> passed_;
  float stood_ = 0;       // seconds stood still at the next hazard's line
  bool holding_ = false;  // held back for the next hazard, and not yet back up to speed
  double lost_ = 0;       // seconds that has cost
};

}  // namespace tethered
