/*
 * Turns trigger entries and frame time into prop behaviour. Objects are recognised by tag as they
 * enter a volume, and the handlers then set a flag, enable a PropAnimator or show an object. The
 * moving and filling happen in the Update methods.
 */
#include "props/hazards.h"

#include <algorithm>

#include "level/chain_link.h"
#include "props/prop_animator.h"

namespace tethered {

bool CheckTrigger::isLevelComplete = false;

namespace {
// A null object is passed over silently, while one without a PropAnimator is logged under `who`.
void EnableAnimator(GameObject* object, Engine& engine, const char* who) {
  if (!object) return;
  if (auto* a = object->GetComponent<PropAnimator>())
    a->SetEnabled(true);
  else
    engine.Get<Log>().Warning(std::string(who) + ": " + object->Name() + " has no PropAnimator");
}
}  // namespace

void MoveTrain::Update() {
  if (!moveTrain) return;
  float dt = static_cast<float>(engine().time().deltaTime);
  transform().Translate(moveUnitsperSeccond * dt, space);
}

void MoveTrain::OnTriggerEnter(Collider& other) {
  if (other.gameObject().Tag() == "TrainCube") TrainStoperAnim();
}

void MoveTrain::TrainStoperAnim() {
  EnableAnimator(trainStoperAnim.get(), engine(), "MoveTrain");
  // The train keeps rolling while the stopper animates. StopTrain is looked up by this string, so
  // it must match the name listed in TETHERED_OPERATIONS.
  Invoke("StopTrain", kRunOn);
}

void TrainStarter::OnTriggerEnter(Collider& other) {
  if (other.gameObject().Tag() != "Player") return;
  if (MoveTrain* t = train.get()) t->moveTrain = true;
}

void CheckTrigger::Start() {
  // The flag is static and outlives the scene's objects, so a new level must clear it.
  isLevelComplete = false;
  if (GameObject* shown = LevelComplete.get()) shown->SetActive(false);
}

void CheckTrigger::OnTriggerEnter(Collider& other) {
  if (other.gameObject().Tag() != "Player" || ChainLink::isLevelFail) return;
  isLevelComplete = true;
  if (GameObject* shown = LevelComplete.get()) shown->SetActive(true);
}

void CheckTrigger::OnCollisionEnter(const Collision& collision) {
  if (gameObject().Tag() != "Link" || !collision.gameObject ||
      collision.gameObject->Tag() != "ground")
    return;
  if (isLevelComplete || ChainLink::isLevelFail) return;
  Invoke("PlaySparkSound", 1);
}

void animstart::Start() {
  GameObject* parent = gameObject().Parent();
  if (!parent) {
    engine().Get<Log>().Warning("animstart on " + gameObject().Name() + ": no parent to animate");
    return;
  }
  obstscletoanimate = parent->ref();
  if (auto* a = parent->GetComponent<PropAnimator>()) a->SetEnabled(false);
}

void animstart::OnTriggerEnter(Collider& other) {
  if (other.gameObject().Tag() == "Player")
    EnableAnimator(obstscletoanimate.get(), engine(), "animstart");
}

void ParkingFiller::Update() {
  float shown = std::clamp(fillValue, 0.0f, 1.0f);
  if (Image* image = filler.get()) image->fillAmount = shown;
  fillValue += static_cast<float>(engine().time().deltaTime) * kFillRate;
  // Testing for exactly 1 works because clamp returns 1.0f itself for any larger value, such as
  // 1.004.
  if (shown == 1) gameObject().SetActive(false);
}

}  // namespace tethered
