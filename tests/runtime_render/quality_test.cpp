// The quality tier: how it is chosen and how the budget watch drops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/render/render_system.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

TEST(Quality, NamesAndRenderers) {
  EXPECT_EQ(ParseQualityChoice("low"), QualityChoice::Low);
  EXPECT_EQ(ParseQualityChoice("high"), QualityChoice::High);
  EXPECT_EQ(ParseQualityChoice("auto"), QualityChoice::Auto);
  for (const char* bad : {"", "Low", "medium", "low "}) EXPECT_FALSE(ParseQualityChoice(bad));
  EXPECT_TRUE(IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(IsSoftwareRenderer("softpipe"));
  EXPECT_TRUE(IsSoftwareRenderer("Mesa swrast"));
  // What a browser's WEBGL_debug_renderer_info names.
  EXPECT_TRUE(IsSoftwareRenderer(
      "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader "
      "driver)"));
  EXPECT_TRUE(IsSoftwareRenderer("ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11)"));
  EXPECT_FALSE(IsSoftwareRenderer("ANGLE (Qualcomm, Adreno (TM) 640, OpenGL ES 3.2)"));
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
  for (int i = 0; i < 20; ++i) loadThenSmooth[100 + i] = 250;  // a scene load
  const Case cases[] = {
      {"smooth frames", repeat({16.6}, 1000), false},
      {"slow from the start", repeat({40}, 1000), true},
      {"slow, but not yet for a whole window", repeat({40}, FrameBudgetWatch::kWindow - 1), false},
      {"a scene load among smooth frames", loadThenSmooth, false},
      {"just inside the slack", repeat({kBudget * FrameBudgetWatch::kSlack - 0.1}, 1000), false},
      {"every other frame late", repeat({40, 16}, 1000), false},
      {"two frames of three late", repeat({40, 40, 16}, 1000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBudgetWatch watch;
    bool missed = false;
    for (double ms : c.frames) missed = watch.Add(ms, kBudget);
    EXPECT_EQ(missed, c.missed);
  }
  // Once dropped it stays dropped, so the tier does not flip back and forth.
  FrameBudgetWatch watch;
  for (int i = 0; i < 400; ++i) watch.Add(40, kBudget);
  for (int i = 0; i < 400; ++i) watch.Add(5, kBudget);
  EXPECT_TRUE(watch.Missed());
}

TEST(Quality, AutoStartsHighOnAGraphicsCardAndDropsOnceFramesKeepRunningLate) {
  RuntimeEngine engine;
  engine.log().SetEcho(false);
  RenderSystem& r = engine.EnsureSystem<RenderSystem>();
  EXPECT_EQ(r.Quality(), RenderQuality::High);  // no context says otherwise yet
  for (int i = 0; i < 300; ++i) r.ReportFrameTime(15, 1000.0 / 60);
  EXPECT_EQ(r.Quality(), RenderQuality::High);
  for (int i = 0; i < 300; ++i) r.ReportFrameTime(45, 1000.0 / 60);
  EXPECT_EQ(r.Quality(), RenderQuality::Low);
  int said = 0;
  for (const auto& line : engine.log().Recent()) said += line.find("low quality tier") != line.npos;
  EXPECT_EQ(said, 1);

  // A tier asked for by name stays, however late the frames.
  RuntimeEngine other;
  RenderSystem& asked = other.EnsureSystem<RenderSystem>();
  asked.SetQualityChoice(QualityChoice::High);
  for (int i = 0; i < 300; ++i) asked.ReportFrameTime(45, 1000.0 / 60);
  EXPECT_EQ(asked.Quality(), RenderQuality::High);
  asked.SetQualityChoice(QualityChoice::Low);
  EXPECT_EQ(asked.Quality(), RenderQuality::Low);
}

}  // namespace
}  // namespace tethered
