#pragma once
// A beginner at the wheel, for tuning the game with a person's limits: it sees only what the
// screen shows, acts on what it saw a reaction time ago, presses keys on and off no faster than a
// thumb does (or, with a pad, holds a trigger and a stick as unsteadily as fingers do), and
// misjudges its speed by a bias of its own. docs/novice.md says how it plays.
#include <cstdint>
#include <deque>
#include <optional>
#include <random>

#include "platform/engine.h"
#include "props/road_hazards.h"

namespace tethered {
class GameManager;
}

namespace tethered::app {

// What a person takes in from one frame of the level.
struct NoviceView {
  double t = 0;           // game time it was seen
  int speedometer = 0;    // the player's speed as the speedometer shows it, whole km/h
  float advised = 0;      // the speed the advice label asks for, km/h; 0 when none is read
  float ahead = 0;        // the computer vehicle's lead along the camera's view, m; < 0 behind
  float aside = 0;        // how far to the side of the player it is, across the view, m
  float chainTaut = 0;    // how straight the chain lies: its ends' distance over its length
  float roadBearing = 0;  // from the car's heading to its lane's centre ahead, radians; > 0 right
  std::vector<LitHazard> hazards;  // flashing lamps ahead near enough to make out, and the lines
};

struct NoviceKeys {
  bool gas = false, brake = false, left = false, right = false;
  bool operator==(const NoviceKeys&) const = default;
};

// What its fingers hold on a pad, as the pad reports it past its dead zones: the triggers 0..1,
// the stick -1 left .. 1 right.
struct NovicePad {
  float gas = 0, brake = 0, steer = 0;
  bool operator==(const NovicePad&) const = default;
};

// How it drives: on and off keys (the on-screen controls), or a pad's trigger and stick.
enum class NoviceInput { Keys, Pad };

class NoviceDriver {
 public:
  static constexpr double kReaction = 0.25;       // seconds from seeing to acting
  static constexpr double kChangeInterval = 0.1;  // at least this between changes of one key
  static constexpr uint64_t kDefaultSeed = 1;

  explicit NoviceDriver(uint64_t seed = kDefaultSeed);

  // What the screen shows now; none when there is nothing to drive (no level, controls hidden).
  static std::optional<NoviceView> Look(Engine& engine, GameManager& gm);
  // How taut the chain looks, 0..1.
  static float ChainTautness(GameManager& gm);

  // Takes in `seen` (what shows at `now`) and answers the keys held from now on, decided on what
  // was seen kReaction earlier.
  NoviceKeys Step(double now, const NoviceView& seen);
  // The same, with a pad in its hands: where its fingers hold the triggers and the stick.
  NovicePad StepPad(double now, const NoviceView& seen);
  // A fresh start (a page came up, a level began): nothing seen yet, every key up, the fingers
  // off the pad (what it learnt of where the trigger holds a speed, it keeps).
  void Forget();

  // The speed it believes it drives, for what the speedometer shows now.
  float SensedSpeed(int speedometer) const;
  float SpeedBias() const { return bias_; }
  // When the keys last decided were seen; negative before the first decision.
  double ActedOnSeenAt() const { return actedOn_; }
  // Where it believes the trigger holds the speed it wants, 0..1: learnt as it drives.
  float TriggerHold() const { return triggerHold_; }

 private:
  // Takes in `seen`; the look to act on (a reaction time old) and one a little before it, or
  // null while it has not seen that long.
  const NoviceView* Recall(double now, const NoviceView& seen, const NoviceView** before);
  float TargetSpeed(const NoviceView& v) const;
  float HazardCap(const NoviceView& v);  // km/h; infinity when no stop is called
  float Aim(const NoviceView& v, const NoviceView* before) const;
  void ForgetOld(const NoviceView* actedOn);
  NoviceKeys Decide(double now, const NoviceView& v, const NoviceView* before);
  void DecidePad(const NoviceView& v, const NoviceView* before, double dt);

  std::mt19937_64 rng_;
  float bias_ = 0;   // misjudged speed, fixed for the run: -0.1..0.1
  float drift_ = 0;  // a slow wander on top of it
  double nextDrift_ = 0;
  std::deque<NoviceView> seen_;
  NoviceKeys keys_, wanted_;
  double changed_[4] = {-1e9, -1e9, -1e9, -1e9};
  double brakeSince_ = -1, brakeFree_ = 0;
  double actedOn_ = -1;
  HazardCalls hazardCalls_;  // its stop-or-go calls, made as it sees the lamps come on
  // The pad: where it wants its fingers, where they are, and their unsteadiness.
  NovicePad wantedPad_;
  float trigger_ = 0, brakeTrigger_ = 0, stick_ = 0;
  float triggerHold_ = 0.45f;
  float shakeGas_ = 0, shakeSteer_ = 0;
  double nextShake_ = 0, lastPadStep_ = -1;
};

}  // namespace tethered::app
