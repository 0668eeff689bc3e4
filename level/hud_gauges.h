#pragma once
// The HUD's read-outs of what a driver has to watch: the player's speed against the computer
// driver's, and how hard the chain between the two vehicles is pulled.
#include "platform/engine.h"
#include "platform/ui.h"

namespace tethered {

class ChainLink;

// The player's speed in km/h, the unit of the speed advice, beside the speed to keep: the
// computer vehicle's own once it drives, before that the speed it will drive at. The cue says
// whether the two are the same.
class Speedometer : public Component {
 public:
  enum class Cue { Same, SpeedUp, SlowDown };

  Ref<Text> speedTxt;     // the player's speed, whole km/h
  Ref<Text> computerTxt;  // the speed to keep
  Ref<Text> cueTxt;
  Ref<Image> face;    // the read-out's panel, tinted with the cue
  float sameKmh = 3;  // this close to the speed to keep counts as the same
  Color sameColor{0.2f, 0.72f, 0.32f, 0.92f};
  Color offColor{0.07f, 0.1f, 0.18f, 0.86f};
  Color sameCueColor{0.55f, 1, 0.6f, 1};
  Color offCueColor{1, 0.82f, 0.2f, 1};

  float PlayerKmh() const;    // signed, negative in reverse
  float ComputerKmh() const;  // the speed to keep
  Cue CurrentCue() const;
  void OnEnable() override { Show(); }
  void Update() override { Show(); }

 private:
  void Show();
  int shownSpeed_ = -1, shownComputer_ = -1;
  int shownCue_ = -1;
};

// A bar over three bands (slack, taut, about to tear) filled to the chain's tension, in the
// colour of its band, with the band's word beside it.
class ChainGauge : public Component {
 public:
  enum class Band { Slack, Taut, Tearing, Broken };

  Ref<ChainLink> chain;  // found in the scene when empty
  Ref<Image> fill;       // horizontal fill from the left
  Ref<Text> word;
  float tautAt = 0.4f;      // tension from which the chain reads taut
  float tearingAt = 0.75f;  // and about to tear
  Color slackColor{0.35f, 0.85f, 0.45f, 1};
  Color tautColor{1, 0.78f, 0.2f, 1};
  Color tearingColor{1, 0.25f, 0.2f, 1};

  float settleMargin = 0.04f;  // how far below a band the reading falls before leaving it

  float Reading() const;                      // 0..1
  Band CurrentBand() const { return band_; }  // as shown
  static const char* Word(Band band);
  void OnEnable() override { Show(); }
  // After the chain has read this frame's load.
  void LateUpdate() override { Show(); }

 private:
  ChainLink* Chain();
  Band BandFor(float reading, Band was) const;
  void Show();
  Band band_ = Band::Slack;
  int shownBand_ = -1;
};

}  // namespace tethered
