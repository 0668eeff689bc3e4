#pragma once
// The chain between the two vehicles: its links are the chain object's children, each holding
// the joint to its neighbour; a missing joint fails the level, unless the player's vehicle has
// left the road: then the fall tore it, and the crash decides.
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace tethered {

class ChainLink : public Component {
 public:
  std::vector<Ref<GameObject>> AllChild;
  int islinkedCount = 0;
  int checklinkCount = 0;
  Ref<GameObject> LevelFail;  // hidden before the first frame when set
  // Inactive until the chain tears: then put where the first broken link is and shown.
  Ref<GameObject> breakEffect;
  // The chain has failed the level; nothing clears it before the next scene.
  static bool isLevelFail;
  // A chain torn on the road fails the level once this long has passed without the player's
  // vehicle leaving the road. Steering off the edge tears the chain a moment before the wheels
  // leave the deck, and that fall is a crash, not a torn chain. The level-fail page still comes
  // 2 s after the tear.
  static constexpr double kFallGraceSeconds = 1.8;

  // How near the chain is to tearing: 0 slack .. 1 at the point of tearing (and 1 once torn).
  // The most loaded joint against its breakForce, lightly smoothed; under little load, how
  // straight the chain lies between its ends beyond how it hung at the start.
  float Tension() const { return tension_; }
  bool Torn() const { return torn_; }
  // What `Tension` follows, unsmoothed: the load alone, and the lie alone (0 as it hung at the
  // start .. 1 pulled straight).
  float Load() const;
  float Straightness() const;

  // Seconds the reading takes to rise and to fall most of the way to a new value: it rises at
  // once, so a yank shows before it tears, and falls slowly enough to be read.
  float riseTime = 0;
  float fallTime = 0.3f;
  // The share of the gauge a chain pulled straight reaches without load: taut, not tearing.
  float straightShare = 0.5f;

  void Start() override;
  void Update() override;
  // The player's vehicle is off the road: no wheel on anything and its body below the course's
  // surface where it is nearest.
  static bool OffTheDeck(GameObject& body, const GameObject* level);
  // The chain is being laid anew beside the player (a continue): the tear and the falls behind
  // it are settled, or the links still loose until they rejoin would decide the crash again.
  void Relay();

 private:
  // A link counts while every joint it had at the first frame is still there, so the joint
  // that fastens an end to its vehicle counts like the others.
  bool Whole(size_t index) const;
  void ShowBreak();
  void FollowTension();
  float Lie() const;  // the distance between the chain's ends over its length along the links
  std::vector<size_t> joints_;
  float tension_ = 0;
  float restLie_ = 1;
  bool torn_ = false;
  double tornAt_ = -1;    // game time the chain was first found torn since it was last whole
  bool fellOff_ = false;  // the player's vehicle has left the road since the chain was last whole
  bool partnerFellOff_ = false;  // and the computer's
};

// Remembers how the pair and the chain lay at the start, relative to the player's body, so a
// continue can put the computer vehicle and the links back beside the player's new place
// instead of leaving the chain stretched across the course.
class ChainLayout : public Component {
 public:
  Ref<GameObject> playerBody, aiBody;
  // What each joint holds for a pair of 2400 kg vehicles (3.75 N per kg of the pair); heavier
  // pairs pull harder in the same driving, so the chain is made stronger for them in proportion.
  // docs/chain.md has the loads this was chosen from.
  float breakForce = 9000;
  float referenceMass = 2400;
  void Start() override;
  bool WantsUpdate() const override { return false; }
  // Lays the computer vehicle and every link around the player's body at `position`/`rotation`,
  // still; they stay kinematic until Release.
  void LayAround(Vec3 position, Quat rotation);
  // Lets them go, and puts back every joint the chain had at the start that has broken since,
  // so play goes on with the chain whole.
  void Release();

 private:
  struct Pose {
    Ref<GameObject> object;
    Vec3 position;  // relative to the player's body
    Quat rotation;
  };
  struct JointSetup {
    Ref<GameObject> link;
    Ref<Joint> joint;  // empty once it has broken
    Ref<Rigidbody> connectedBody;
    Vec3 anchor, axis, lower, upper;
    float breakForce = 0;
  };
  void Rejoin();
  std::vector<Pose> poses_;
  std::vector<JointSetup> joints_;
};

// One end of the chain, riding on its vehicle: fastens the end link to the vehicle's body with
// a joint at this end's place.
class ChainEnd : public Component {
 public:
  Ref<GameObject> link;     // the end link of the chain
  Vec3 linkAnchor{};        // on the link, its local space
  float breakForce = 9000;  // newtons; the links' own
  Vec3 angularLimit{17, 34, 34};

  void Fasten(Rigidbody& body);
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
