#include "runtime/core/memory_release.h"

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace tethered {
namespace {

// The release runs once per scene change, after the frames that let the old scene's holders go,
// and never while a scene simply runs: a release every frame would cost a walk of the heap each.
TEST(FreedMemoryRelease, RunsOnceEachSceneChangeAfterItHasSettled) {
  Engine engine;
  int releases = 0;
  engine.AdoptSystem(std::make_unique<FreedMemoryRelease>([&] { ++releases; }));
  engine.RegisterScene(0, "First", [](Engine& e) { e.CreateObject("first"); });
  engine.RegisterScene(1, "Second", [](Engine& e) { e.CreateObject("second"); });
  engine.LoadSceneNow(0);
  for (int i = 0; i < FreedMemoryRelease::kSettleFrames - 1; ++i) engine.Step();
  EXPECT_EQ(releases, 0) << "released before the first scene had settled";
  engine.Step();
  EXPECT_EQ(releases, 1);
  for (int i = 0; i < 120; ++i) engine.Step();
  EXPECT_EQ(releases, 1) << "released again without a scene change";

  engine.LoadScene("Second");  // at the end of this frame
  engine.Step();
  for (int i = 0; i < FreedMemoryRelease::kSettleFrames - 1; ++i) engine.Step();
  EXPECT_EQ(releases, 1);
  engine.Step();
  EXPECT_EQ(releases, 2);

  // Loads in quick succession settle once, after the last.
  engine.LoadScene("First");
  engine.Step();
  engine.LoadScene("Second");
  engine.Step();
  for (int i = 0; i < 60; ++i) engine.Step();
  EXPECT_EQ(releases, 3);
  ASSERT_NE(engine.Find("second"), nullptr);
}

}  // namespace
}  // namespace tethered
