/*
 * Keeps the tilt rows in step with two sources, the stored preferences and the sensor's presence.
 * A press changes only the preferences, and Refresh then reads them back and redraws every row, so
 * the labels show what was really stored. Update polls the sensor because its presence can change
 * while the page is open.
 */
#include "frontend/tilt_rows.h"

#include <string>

#include "frontend/labels.h"
#include "platform/tilt.h"
#include "shell/tilt_prefs.h"

namespace tethered {

namespace {

void Interactable(const Ref<Button>& b, bool on) {
  if (auto* p = b.get()) p->interactable = on;
}

}  // namespace

void TiltRows::Awake() { engine().Provide(refAs<TiltRows>()); }

void TiltRows::OnEnable() { Refresh(); }

void TiltRows::Update() {
  // A browser answers the motion question while the page shows.
  if (TiltSensor::Of(engine()).Present() != shownPresent_) Refresh();
}

void TiltRows::Refresh() {
  TiltSensor& sensor = TiltSensor::Of(engine());
  const TiltPrefs t = ReadTiltPrefs(engine());
  // Remembered so that Update redraws on a change of presence and not on every frame.
  shownPresent_ = sensor.Present();
  SetLabel(toggleCaption, t.on ? "ON" : "OFF");
  SetLabel(sensitivityText,
           std::to_string(t.sensitivity) + " / " + std::to_string(kMostTiltSensitivity));
  Interactable(toggle, shownPresent_);
  // Each step button greys at its own end of the range, and both grey without a sensor.
  Interactable(less, shownPresent_ && t.sensitivity > kLeastTiltSensitivity);
  Interactable(more, shownPresent_ && t.sensitivity < kMostTiltSensitivity);
  if (auto* r = reason.get()) {
    r->text = sensor.Unavailable();
    r->gameObject().SetActive(!shownPresent_);
  }
}

void TiltRows::ToggleTilt() {
  TiltSensor& sensor = TiltSensor::Of(engine());
  // Without a sensor the press is dropped before anything is written, so the stored choice
  // survives.
  if (!sensor.Present()) return;
  const bool on = !ReadTiltPrefs(engine()).on;
  StoreTiltSteering(engine(), on);
  // A browser that asks the player before it gives the motion asks now.
  sensor.Want(on);
  Refresh();
}

void TiltRows::LessSensitive() {
  if (!TiltSensor::Of(engine()).Present()) return;
  StoreTiltSensitivity(engine(), ReadTiltPrefs(engine()).sensitivity - 1);
  Refresh();
}

void TiltRows::MoreSensitive() {
  if (!TiltSensor::Of(engine()).Present()) return;
  StoreTiltSensitivity(engine(), ReadTiltPrefs(engine()).sensitivity + 1);
  Refresh();
}

}  // namespace tethered
