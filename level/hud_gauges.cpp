/*
 * Shows how well the chained pair is driving together. The speedometer compares the player's speed
 * with the computer's and picks a cue; the chain gauge turns the chain's tension into a band with
 * a word and a colour. Both Show methods remember what they last displayed and rewrite text only
 * when it changes.
 */
#include "level/hud_gauges.h"

#include <cmath>
#include <string>

#include "level/chain_link.h"
#include "level/game_manager.h"
#include "platform/vehicle.h"

namespace tethered {

// ---------------------------------------------------------------- speedometer

float Speedometer::PlayerKmh() const {
  GameManager* gm = GameManager::_instance.get();
  GameObject* body = gm ? gm->PlayerBody() : nullptr;
  auto* car = body ? body->GetComponent<VehicleController>() : nullptr;
  return car ? car->CurrentSpeedKmh() : 0;
}

float Speedometer::ComputerKmh() const {
  GameManager* gm = GameManager::_instance.get();
  if (!gm) return 0;
  // Until the player sets off the computer waits; the speed it is about to drive is the one
  // to reach.
  if (!gm->startAiController) return gm->aiSped;
  GameObject* ai = gm->aiVehicle.get();
  auto* car = ai ? ai->GetComponentInChildren<VehicleController>() : nullptr;
  return car ? car->CurrentSpeedKmh() : gm->aiSped;
}

Speedometer::Cue Speedometer::CurrentCue() const {
  const float gap = PlayerKmh() - ComputerKmh();
  // The limit itself still counts as the same speed. With a tolerance of 5, 55 against 60 is Same,
  // while 54 gives a gap of -6 and asks for more speed.
  if (std::fabs(gap) <= sameKmh) return Cue::Same;
  return gap < 0 ? Cue::SpeedUp : Cue::SlowDown;
}

void Speedometer::Show() {
  const int speed = static_cast<int>(std::lround(std::fabs(PlayerKmh())));
  const int computer = static_cast<int>(std::lround(std::fabs(ComputerKmh())));
  const Cue cue = CurrentCue();
  // Rounded values are compared, so changes too small to alter the number do not touch the text.
  if (speed != shownSpeed_)
    if (Text* t = speedTxt.get()) t->text = std::to_string(speed);
  if (computer != shownComputer_)
    if (Text* t = computerTxt.get()) t->text = "COMPUTER " + std::to_string(computer);
  shownSpeed_ = speed;
  shownComputer_ = computer;
  // The face and cue depend on the cue alone, so this return must stay below the number updates.
  if (static_cast<int>(cue) == shownCue_) return;
  shownCue_ = static_cast<int>(cue);
  const bool same = cue == Cue::Same;
  if (Image* f = face.get()) f->color = same ? sameColor : offColor;
  if (Text* t = cueTxt.get()) {
    t->text = same ? "SAME SPEED" : cue == Cue::SpeedUp ? "SPEED UP" : "SLOW DOWN";
    t->color = same ? sameCueColor : offCueColor;
  }
}

// ---------------------------------------------------------------- chain gauge

ChainLink* ChainGauge::Chain() {
  // The search is repeated while no chain is held; once found, it is kept for Reading and BandFor,
  // which do not search themselves.
  if (!chain)
    if (auto* found = engine().FindObjectOfType<ChainLink>()) chain = found->refAs<ChainLink>();
  return chain.get();
}

float ChainGauge::Reading() const {
  const ChainLink* c = chain.get();
  return c ? c->Tension() : 0;
}

// A torn chain is tested first, since its tension of 1 would otherwise read as Tearing. With
// tearingAt 0.8 and a margin of 0.05, Tearing holds until the reading drops to 0.75. The
// comparison relies on the bands being declared in rising order, and a chain made whole again
// leaves Broken without delay.
ChainGauge::Band ChainGauge::BandFor(float t, Band was) const {
  const ChainLink* c = chain.get();
  if (c && c->Torn()) return Band::Broken;
  const Band band = t >= tearingAt ? Band::Tearing : t >= tautAt ? Band::Taut : Band::Slack;
  // Going down, a band holds until the reading is clearly below it, so the word does not
  // flicker on the edge.
  if (band < was && was != Band::Broken &&
      t > (was == Band::Tearing ? tearingAt : tautAt) - settleMargin)
    return was;
  return band;
}

const char* ChainGauge::Word(Band band) {
  switch (band) {
    case Band::Slack:
      return "SLACK";
    case Band::Taut:
      return "TAUT";
    case Band::Tearing:
      return "TEARING!";
    case Band::Broken:
      return "BROKEN";
  }
  return "";
}

void ChainGauge::Show() {
  Chain();
  const Band band = BandFor(Reading(), band_);
  // Kept for the next call, where it is the band that may hold.
  band_ = band;
  const Color colour = band == Band::Slack  ? slackColor
                       : band == Band::Taut ? tautColor
                                            : tearingColor;
  if (Image* f = fill.get()) {
    // The fill follows every reading, so it is set before the return that skips an unchanged word.
    f->fillAmount = Reading();
    f->color = colour;
  }
  if (static_cast<int>(band) == shownBand_) return;
  shownBand_ = static_cast<int>(band);
  if (Text* t = word.get()) {
    t->text = Word(band);
    t->color = colour;
  }
}

}  // namespace tethered
