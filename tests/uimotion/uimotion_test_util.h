#pragma once
// A headless engine with one canvas, 60 Hz frames and helpers for building elements hidden, so
// their fields are set before they are first shown (as a scene file would have them).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "runtime/root/runtime_engine.h"

namespace tethered::testing {

class MotionTest : public ::testing::Test {
 protected:
  MotionTest() : canvas(e.CreateObject("Canvas")) {
    e.Get<Log>().SetEcho(false);
    canvas.AddComponent<Canvas>();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) e.Step(1.0 / 60);
  }
  void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60))); }

  // A picture element of `size` with its pivot `at` reference pixels from its parent's middle.
  GameObject& Element(const char* name, GameObject& parent, Vec3 at = {}, Vec2 size = {200, 100}) {
    GameObject& o = e.CreateObject(name, &parent);
    o.AddComponent<UIRect>().size = size;
    o.AddComponent<Image>();
    o.transform().SetLocalPosition(at);
    return o;
  }
  // A panel that starts hidden: components added to it wake when it is first shown.
  GameObject& HiddenPanel(const char* name = "Panel") {
    GameObject& o = e.CreateObject(name, &canvas);
    o.SetActive(false);
    return o;
  }

  RuntimeEngine e;
  GameObject& canvas;
};

// Table rows print as their names (the cases live in each test file's unnamed namespace, which
// is this one, so the look-up finds it).
namespace {
template <class Case>
requires requires(const Case& c) { std::string_view(c.name); }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
}  // namespace

inline void ExpectVec(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace tethered::testing
