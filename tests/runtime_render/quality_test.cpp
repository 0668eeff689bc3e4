// The quality tier: how it is chosen and how the budget watch drops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/render/render_system.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

// Checks the quality settings from their names up to automatic stepping. FrameBudgetWatch takes
// frame times one by one and says when too many in its window ran late. RenderSystem gets its
// times through ReportFrameTime and, when left to choose for itself, moves one rung down
// QualityLadder() at each such verdict, while a tier set by SetQualityChoice stays put. The tests
// make up the times, so no real clock is involved.
TEST(Quality, NamesAndRenderers) {
  EXPECT_EQ(ParseQualityChoice("lowest"), QualityChoice::Lowest);
  EXPECT_EQ(ParseQualityChoice("low"), QualityChoice::Low);
  EXPECT_EQ(ParseQualityChoice("high"), QualityChoice::High);
  EXPECT_EQ(ParseQualityChoice("auto"), QualityChoice::Auto);
  for (const char* bad : {"", "Low", "medium", "low ", "lower"})
    EXPECT_FALSE(ParseQualityChoice(bad));
  // The cast holds only while QualityChoice lists the tiers in the same order as RenderQuality,
  // each one place higher.
  for (RenderQuality q : {RenderQuality::Lowest, RenderQuality::Low, RenderQuality::High})
    EXPECT_EQ(ParseQualityChoice(QualityName(q)),
              static_cast<QualityChoice>(static_cast<int>(q) + 1));
  EXPECT_TRUE(IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(IsSoftwareRenderer("softpipe"));
  EXPECT_TRUE(IsSoftwareRenderer("Mesa swrast"));
  // What a browser's WEBGL_debug_renderer_info names.
  EXPECT_TRUE(IsSoftwareRenderer(
      "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader "
      "driver)"));
  EXPECT_TRUE(IsSoftwareRenderer("ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11)"));
  EXPECT_FALSE(IsSoftwareRenderer("ANGLE (Qualcomm, Adreno (TM) 640, OpenGL ES 3.2)"));
  // Contains LLVM just as the llvmpipe name does, and the line above contains ANGLE though it runs
  // on hardware, so neither word alone may count as a sign of software.
  EXPECT_FALSE(IsSoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"));
  EXPECT_FALSE(IsSoftwareRenderer("Mali-G52"));
}

TEST(FrameBudget, DropsOnlyWhenMostFramesOfSeveralSecondsRunLate) {
  constexpr double kBudget = 1000.0 / 60;
  struct Case {
    const char* name;
    std::vector<double> frames;
    bool missed;
  };
  auto repeat = [](std::vector<double> pattern, size_t n) {
    std::vector<double> v;
    while (v.size() < n) v.insert(v.end(), pattern.begin(), pattern.end());
    v.resize(n);
    return v;
  };
  std::vector<double> loadThenSmooth(600, 16.0);
  // These 20 frames lift the mean of all 600 to 23.8 ms, well over the budget, yet must not count
  // as a miss: what matters is how many frames are late, not their average.
  for (int i = 0; i < 20; ++i) loadThenSmooth[100 + i] = 250;  // a scene load
  // Half the frames late is not enough (40, 16 in turn), two of three is. In the last case three
  // of five run late and the watch must report it, though the mean is only 17.34 ms.
  const Case cases[] = {
      {"smooth frames", repeat({16.6}, 1000), false},
      {"slow from the start", repeat({40}, 1000), true},
      {"slow, but not yet for a whole window", repeat({40}, FrameBudgetWatch::kWindow - 1), false},
      {"a scene load among smooth frames", loadThenSmooth, false},
      {"just inside the slack", repeat({kBudget * FrameBudgetWatch::kSlack - 0.1}, 1000), false},
      {"every other frame late", repeat({40, 16}, 1000), false},
      {"two frames of three late", repeat({40, 40, 16}, 1000), true},
      {"vsync's jitter about the budget", repeat({16.2, 17.4, 16.9, 16.0, 18.0}, 1000), false},
      {"the median frame a little late", repeat({19.0, 15.0, 19.5, 14.0, 19.2}, 1000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBudgetWatch watch;
    bool missed = false;
    // Only the verdict after the last frame is kept, which is enough because a miss, once found,
    // sticks.
    for (double ms : c.frames) missed = watch.Add(ms, kBudget);
    EXPECT_EQ(missed, c.missed);
  }
  // Once dropped it stays dropped, so the tier does not flip back and forth.
  FrameBudgetWatch watch;
  for (int i = 0; i < 400; ++i) watch.Add(40, kBudget);
  for (int i = 0; i < 400; ++i) watch.Add(5, kBudget);
  EXPECT_TRUE(watch.Missed());
}

// How many switches are on, counting a smaller or coarser scene, a nearer view and a map drawn
// less often each as one switch off.
int SwitchesOn(const RenderSwitches& s) {
  // Scale counts twice: 1 gives two, 0.5 gives one and anything smaller none. A view distance of 0
  // or less means no limit and counts as on.
  return s.multisample + s.shadows + s.pixelSky + s.pixelLighting + (s.sceneScale >= 1) +
         (s.sceneScale >= 0.5f) + s.smoothUpscale + (s.targetInterval <= 1) + (s.viewDistance <= 0);
}

TEST(Quality, TheLadderTurnsOffOneSwitchARungFromHighToLowAndNeverTurnsOneBackOn) {
  const auto& ladder = QualityLadder();
  ASSERT_GE(ladder.size(), 3u);
  EXPECT_EQ(ladder.front().switches, SwitchesOf(RenderQuality::High));
  EXPECT_EQ(ladder.back().switches, SwitchesOf(RenderQuality::Lowest));
  EXPECT_EQ(ladder.back().tier, RenderQuality::Lowest);
  int low = -1;
  for (size_t i = 0; i < ladder.size(); ++i)
    if (ladder[i].switches == SwitchesOf(RenderQuality::Low)) low = static_cast<int>(i);
  ASSERT_GE(low, 1) << "the low tier is a rung of the ladder";
  EXPECT_EQ(ladder[low].tier, RenderQuality::Low);
  for (size_t i = 1; i < ladder.size(); ++i) {
    SCOPED_TRACE(std::string(ladder[i].name));
    const RenderSwitches &a = ladder[i - 1].switches, &b = ladder[i].switches;
    // Each switch is compared by itself because the count below could not tell one switch off from
    // two off and one back on.
    EXPECT_LE(b.multisample, a.multisample);
    EXPECT_LE(b.shadows, a.shadows);
    EXPECT_LE(b.pixelSky, a.pixelSky);
    EXPECT_LE(b.pixelLighting, a.pixelLighting);
    EXPECT_LE(b.sceneScale, a.sceneScale);
    EXPECT_LE(b.smoothUpscale, a.smoothUpscale);
    EXPECT_GE(b.targetInterval, a.targetInterval);
    // Once a rung limits the view, later ones must keep a limit no farther out: 0, 300, 200
    // passes, 300 then 0 fails.
    EXPECT_TRUE(a.viewDistance <= 0 || (b.viewDistance > 0 && b.viewDistance <= a.viewDistance));
    if (static_cast<int>(i) <= low)
      EXPECT_EQ(SwitchesOn(a) - SwitchesOn(b), 1);
    else
      EXPECT_GT(SwitchesOn(a), SwitchesOn(b));
    EXPECT_NE(ladder[i].name, ladder[i - 1].name);
  }
}

TEST(Quality, AutoStepsDownOneRungPerWindowOfLateFramesAndStopsAtTheBottom) {
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  RenderSystem& r = engine.Get<RenderSystem>();
  const auto& ladder = QualityLadder();
  EXPECT_EQ(r.Quality(), RenderQuality::High);  // no context says otherwise yet
  EXPECT_EQ(r.Switches(), ladder.front().switches);
  for (int i = 0; i < 600; ++i) r.ReportFrameTime(15, 1000.0 / 60);
  EXPECT_EQ(r.QualityStepName(), ladder.front().name);
  auto warnings = [&] {
    int said = 0;
    for (const auto& line : engine.Get<Log>().Recent())
      said += line.find("missing their budget") != line.npos;
    return said;
  };
  // Each rung is judged on frames of its own, and a rung whose frames come in time stays: after
  // a window of smooth frames it takes as many late ones as the watch counts to step again.
  for (size_t rung = 1; rung < ladder.size(); ++rung) {
    SCOPED_TRACE(std::string(ladder[rung].name));
    // The window is already full of smooth frames here, so one late frame short of kMissesToDrop
    // must leave the rung alone and the next must step.
    for (int i = 0; i < FrameBudgetWatch::kMissesToDrop - 1; ++i)
      r.ReportFrameTime(45, 1000.0 / 60);
    EXPECT_EQ(r.QualityStepName(), ladder[rung - 1].name);
    r.ReportFrameTime(45, 1000.0 / 60);
    EXPECT_EQ(r.QualityStepName(), ladder[rung].name);
    EXPECT_EQ(r.Switches(), ladder[rung].switches);
    EXPECT_EQ(r.Quality(), ladder[rung].tier);
    EXPECT_EQ(warnings(), static_cast<int>(rung));
    for (int i = 0; i < 400; ++i) r.ReportFrameTime(15, 1000.0 / 60);
    EXPECT_EQ(r.QualityStepName(), ladder[rung].name);
  }
  for (int i = 0; i < 1000; ++i) r.ReportFrameTime(45, 1000.0 / 60);
  EXPECT_EQ(r.Quality(), RenderQuality::Lowest);
  // Right after a step the rung gets a whole window of its own, not the frames of the last.
  RuntimeEngine fresh;
  fresh.Get<Log>().SetEcho(false);
  RenderSystem& f = fresh.Get<RenderSystem>();
  for (int i = 0; i < FrameBudgetWatch::kWindow; ++i) f.ReportFrameTime(45, 1000.0 / 60);
  EXPECT_EQ(f.QualityStepName(), ladder[1].name);
  // Had the first window's late frames been carried over, a single further one would step again;
  // the rung must hold for kWindow - 1 frames and fall on the next.
  for (int i = 0; i < FrameBudgetWatch::kWindow - 1; ++i) f.ReportFrameTime(45, 1000.0 / 60);
  EXPECT_EQ(f.QualityStepName(), ladder[1].name);
  f.ReportFrameTime(45, 1000.0 / 60);
  EXPECT_EQ(f.QualityStepName(), ladder[2].name);
  // Reads the first engine's log, not that of fresh. One line per step and no more shows that the
  // 1000 late frames at the bottom rung added no warning.
  EXPECT_EQ(warnings(), static_cast<int>(ladder.size()) - 1);

  // A tier asked for by name stays, however late the frames.
  RuntimeEngine other;
  RenderSystem& asked = other.Get<RenderSystem>();
  for (QualityChoice q : {QualityChoice::High, QualityChoice::Low, QualityChoice::Lowest}) {
    asked.SetQualityChoice(q);
    // Read back before 1000 late frames that would have moved an automatic tier; the last check
    // below ties the tier to the choice.
    const RenderQuality tier = asked.Quality();
    for (int i = 0; i < 1000; ++i) asked.ReportFrameTime(45, 1000.0 / 60);
    EXPECT_EQ(asked.Quality(), tier);
    EXPECT_EQ(asked.Switches(), SwitchesOf(tier));
  }
  EXPECT_EQ(asked.Quality(), RenderQuality::Lowest);
}

}  // namespace
}  // namespace tethered
