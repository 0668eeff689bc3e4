// World and local placement through a hierarchy.
#include <gtest/gtest.h>

#include "platform/engine.h"

namespace tethered {
namespace {

// Compares each axis on its own, with a tolerance for float rounding in the rotations. A failure
// is reported at these lines, not at the caller's.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, ChildFollowsParentAndKeepsWorldPlacementOnReparent) {
  Engine e;
  GameObject& parent = e.CreateObject("parent");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetEulerAngles({0, 90, 0});
  GameObject& child = e.CreateObject("child", &parent);
  child.transform().SetLocalPosition({0, 0, 5});
  // Yaw 90 turns local +z to world +x.
  ExpectNear(child.transform().Position(), {15, 0, 0});
  child.SetParent(nullptr);
  ExpectNear(child.transform().Position(), {15, 0, 0});
  ExpectNear(child.transform().EulerAngles(), {0, 90, 0});
  // Passing true keeps the world placement, so (15, 0, 0) is turned back into the parent's frame:
  // 5 along world +x from the parent is local +z 5.
  child.SetParent(&parent, true);
  ExpectNear(child.transform().LocalPosition(), {0, 0, 5});
}

TEST(Transform, EulerRoundTripAndWorldVersion) {
  Engine e;
  GameObject& o = e.CreateObject("o");
  const Vec3 cases[] = {{10, 180, 0}, {350, 20, 5}, {0, 0, 0}, {45, 270, 30}};
  for (Vec3 c : cases) {
    o.transform().SetEulerAngles(c);
    Quat back = Quat::Euler(o.transform().EulerAngles());
    Quat q = o.transform().Rotation();
    // Compares rotations, not angles, because several angle triples describe one rotation. A
    // quaternion and its negative also turn alike, so the absolute dot product is 1 when they
    // match.
    float dot = std::fabs(back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z);
    EXPECT_NEAR(dot, 1.0f, 1e-4f);
  }
  GameObject& child = e.CreateObject("c", &o);
  // The child is not touched after this; moving its parent alone must raise its version.
  uint64_t v = child.transform().WorldVersion();
  o.transform().SetPosition({1, 2, 3});
  EXPECT_GT(child.transform().WorldVersion(), v);
}

TEST(Transform, TranslateInOwnFrame) {
  Engine e;
  GameObject& o = e.CreateObject("o");
  o.transform().SetEulerAngles({0, 90, 0});
  o.transform().Translate({0, 0, 5});
  // A move along world axes would have ended at (0, 0, 5).
  ExpectNear(o.transform().Position(), {5, 0, 0});
}

}  // namespace
}  // namespace tethered
