#pragma once
// The stars a finished run earns: one for the finish, two for a finish without a continue (no
// crash, the clock never run out), three when also the chain gauge never stayed in the red.
// RunStars watches the run; the level-complete page shows its stars and the rule, and keeps
// the level's best in the store.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace tethered {

class ChainGauge;

// What a run did that the stars are judged on.
struct RunRecord {
  float limit = 0;           // seconds on the clock at the start
  float left = 0;            // seconds on it at the finish
  bool clockRanOut = false;  // and was continued: the clock then holds time it was given
  bool crashed = false;      // touched the ground, continued or not
  bool chainRed = false;     // the chain gauge stayed in the red past kRedGrace, or tore
};

// A red spell shorter than this is a flash a player could not have answered (a beginner's
// reaction time): it does not cost the third star; staying in the red longer does.
inline constexpr double kRedGrace = 0.25;

// 1 to 3 for a finished run.
int StarsFor(const RunRecord& run);
// The three lines of the rule, as the level-complete page shows them.
std::vector<std::string> StarRuleLines();

class RunStars : public Component {
 public:
  static Ref<RunStars> _instance;
  Ref<ChainGauge> gauge;  // the HUD's, whose red the third star asks the player to avoid

  void Awake() override { _instance = refAs<RunStars>(); }
  void Start() override;
  // After the gauge has read this frame's load.
  void LateUpdate() override;

  // The run so far; `left` is the clock now.
  RunRecord Record() const;
  // How long the gauge read red in all and at most at once, and its highest reading: for
  // tuning, in the event trace.
  double RedSeconds() const { return redSeconds_; }
  double LongestRed() const { return longestRed_; }
  float PeakReading() const { return peak_; }

 private:
  RunRecord run_;
  double redSeconds_ = 0, redSpell_ = 0, longestRed_ = 0;
  float peak_ = 0;
};

// On the level-complete page: each time it shows, fills the stars the run earned, lights the
// rule's lines it met and stores the level's best (not in the developers' test mode).
class StarsPage : public Component {
 public:
  std::vector<Ref<Image>> stars;  // in order, first to third
  std::vector<Ref<Text>> rules;   // the rule's lines, first to third
  Color earnedColor{1, 0.82f, 0.2f, 1};
  Color missedColor{0.32f, 0.35f, 0.45f, 0.75f};
  Color metColor{1, 0.82f, 0.2f, 1};
  Color unmetColor{0.7f, 0.8f, 1, 0.55f};

  void OnEnable() override;
  bool WantsUpdate() const override { return false; }
  int Shown() const { return shown_; }

 private:
  int shown_ = 0;
};

// Shows `earned` of a row of star pictures filled and the rest dim.
void FillStars(const std::vector<Ref<Image>>& stars, int earned, Color filled, Color dim);

}  // namespace tethered
