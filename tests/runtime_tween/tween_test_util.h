/*
 * Shared base of the tween tests. TweenTest owns an engine and steps it in 60 Hz frames, so a test
 * starts tweens, lets time pass and reads the result. CallLog goes on an object to record the
 * completions sent to it, and the two Expect helpers compare vectors and angles within a
 * tolerance.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "runtime/root/runtime_engine.h"
#include "runtime/tween/tween_manager.h"

namespace tethered::testing {

// Writes down every operation the tweens call on its object.
class CallLog : public Component {
 public:
  std::vector<std::string> calls;
  std::function<void()> onDone;  // what "Done" does besides being recorded
  bool WantsUpdate() const override { return false; }
  bool InvokeOperation(std::string_view name) override {
    if (name != "Done" && name != "Again") return false;
    calls.emplace_back(name);
    // Runs after the call is recorded, so a handler that looks at calls already finds itself
    // counted.
    if (onDone) onDone();
    return true;
  }
};

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() { e.Get<Log>().SetEcho(false); }
  // Whole 60 Hz frames.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) e.Step(1.0 / 60);
  }
  // Rounds to the nearest frame, so that 0.7 s is 42 frames even if the product falls just short.
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  GameObject& Make(const char* name, Vec3 localPos = {}) {
    GameObject& o = e.CreateObject(name);
    o.transform().SetLocalPosition(localPos);
    return o;
  }
  RuntimeEngine e;
};

inline void ExpectVec(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// Degrees equal modulo a full turn.
inline void ExpectAngle(float got, float want, float tol = 1e-2f) {
  // For 359.995 against 0 the difference first comes out as 359.995, then as -0.005.
  float d = std::fmod(got - want, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  EXPECT_NEAR(d, 0, tol) << "got " << got << ", want " << want;
}

}  // namespace tethered::testing
