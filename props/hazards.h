#pragma once
// Course pieces that move and react: trains, obstacle starters, the finish-style trigger and the
// fill indicator. None of them decides a level's outcome.
#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace tethered {

// Runs at a fixed velocity; its marker cube ("TrainCube") starts the stopper and the train halts
// five seconds of game time later.
class MoveTrain : public Component {
 public:
  static constexpr float kRunOn = 5;
  static constexpr Registered<MoveTrain> _instance{};
  bool moveTrain = false;
  Vec3 moveUnitsperSeccond{};
  Space space = Space::World;
  Ref<GameObject> trainStoperAnim;

  void Awake() override { engine().Provide(refAs<MoveTrain>()); }
  void Update() override;
  void OnTriggerEnter(Collider& other) override;

  void TrainStoperAnim();
  void StopTrain() { moveTrain = false; }

  TETHERED_OPERATIONS(MoveTrain, {"TrainStoperAnim", &MoveTrain::TrainStoperAnim},
                      {"StopTrain", &MoveTrain::StopTrain})
};

// Sets a train going when the player drives into its volume, so it meets the player on time.
class TrainStarter : public Component {
 public:
  Ref<MoveTrain> train;
  void OnTriggerEnter(Collider& other) override;
  bool WantsUpdate() const override { return false; }
};

class CheckTrigger : public Component {
 public:
  Ref<GameObject> LevelComplete;
  static bool isLevelComplete;
  Ref<GameObject> SparkEffect;  // declared by the scene, used by nothing

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnCollisionEnter(const Collision& collision) override;
  bool WantsUpdate() const override { return false; }
  void PlaySparkSound() {}

  TETHERED_OPERATIONS(CheckTrigger, {"PlaySparkSound", &CheckTrigger::PlaySparkSound})
};

// Holds its parent's animation still until the player drives into its volume.
class animstart : public Component {
 public:
  Ref<GameObject> obstscletoanimate;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  bool WantsUpdate() const override { return false; }
};

// Fills once over 1 / kFillRate seconds of game time, then hides its object.
class ParkingFiller : public Component {
 public:
  static constexpr float kFillRate = 0.35f;
  Ref<Image> filler;
  float fillValue = 0;

  void OnEnable() override { fillValue = 0; }
  void Update() override;
};

}  // namespace tethered
