/*
 * Handles collecting save points and sets up the pre-fail popup. When an object tagged Player
 * enters a save point, the point becomes the handler's last one and the clock's reading is stored.
 * HasSavePoint then tells the crash and time-out code whether to offer the pre-fail popup instead
 * of the level-fail page.
 */
#include "level/save_point.h"

#include "audio/audio_clip_manager.h"
#include "level/level_data.h"
#include "level/level_events.h"
#include "platform/tween.h"

namespace tethered {

float SavePoint::timeWhenSavepointCollected = 0;

bool SavePointHandler::HasSavePoint() {
  SavePointHandler* h = _instance.get();
  return h && h->lastSavePoint;
}

void SavePoint::Start() {
  if (auto* sprite = savepointSprite.get())
    tween::MoveTo(*sprite, {{"z", 1.5},
                            {"time", 1},
                            {"islocal", true},
                            {"looptype", "pingPong"},
                            {"easetype", "linear"}});
}

void SavePoint::OnTriggerEnter(Collider& other) {
  if (other.gameObject().Tag() != "Player") return;
  if (auto* box = gameObject().GetComponent<BoxCollider>()) {
    if (!box->Enabled()) return;
    // Switching the box off makes the point count once: a later contact returns above, so driving
    // back over it cannot replace a newer save point or its stored time.
    box->SetEnabled(false);
  }
  if (auto* h = SavePointHandler::_instance.get()) h->lastSavePoint = gameObject().ref();
  if (auto* clock = LevelData::_instance.get()) timeWhenSavepointCollected = clock->timeToReach;
  if (auto* sprite = savepointSprite.get()) {
    // Movement and fade share the same half second, so the marker vanishes as it arrives.
    tween::MoveTo(*sprite, {{"z", 7}, {"time", 0.5}, {"islocal", true}, {"easetype", "linear"}});
    tween::FadeTo(*sprite, {{"a", 0}, {"time", 0.5}, {"islocal", true}, {"easetype", "linear"}});
  }
  AudioClipManager::PlaySlot(5);
  EmitSavePoint(engine());
}

void PreLevelFail::OnEnable() {
  engine().Get<EventLog>().Emit("page", {{"name", gameObject().Name()}});
  LevelData* clock = LevelData::_instance.get();
  // Judged from the clock at the moment the popup shows: 0 seconds left reads as time up, 12 left
  // as a crash.
  bool timeUpNow = clock && clock->timeToReach <= 0;
  // After a continued time-out a later crash says it was a crash again.
  if (auto* t = timeUp.get()) t->SetActive(timeUpNow);
  if (auto* c = youCrashed.get()) c->SetActive(!timeUpNow);
}

void PreLevelFail::Start() {
  if (auto* b = continueBtn.get()) b->SetActive(true);
}

}  // namespace tethered
