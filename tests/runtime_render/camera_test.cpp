// World-to-viewport conversion against cases worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

// A camera pose in degrees, a world point, and the viewport point expected: x and y run from 0 at
// the left and bottom to 1 at the right and top, and z is the depth along the view.
struct ViewCase {
  const char* name;
  Vec3 cameraPos;
  Vec3 cameraEuler;
  bool ortho;
  Vec3 world;
  Vec3 expected;
};

TEST(Camera, WorldToViewportPointMatchesHandWorkedCases) {
  // 16:9 screen, 90 degree vertical view: at depth 10 the view spans y +-10 and x +-17.78.
  const float halfW = 10 * 16.0f / 9.0f;
  // For "up and right", x is 0.5 + 0.5 * 5 / 17.78, about 0.64, and y is 0.5 + 0.5 * 5 / 10 =
  // 0.75. halfW holds only at depth 10, so each perspective case that uses it puts its point
  // there.
  const ViewCase cases[] = {
      {"straight ahead", {0, 0, 0}, {0, 0, 0}, false, {0, 0, 10}, {0.5f, 0.5f, 10}},
      {"up and right",
       {0, 0, 0},
       {0, 0, 0},
       false,
       {5, 5, 10},
       {0.5f + 0.5f * 5 / halfW, 0.75f, 10}},
      {"top edge", {0, 0, 0}, {0, 0, 0}, false, {0, 10, 10}, {0.5f, 1.0f, 10}},
      {"moved camera", {1, 2, 3}, {0, 0, 0}, false, {1, 2, 13}, {0.5f, 0.5f, 10}},
      // Yaw 90 looks down +X; its right hand is -Z.
      {"turned right",
       {0, 0, 0},
       {0, 90, 0},
       false,
       {10, 0, -2},
       {0.5f + 0.5f * 2 / halfW, 0.5f, 10}},
      {"behind", {0, 0, 0}, {0, 0, 0}, false, {0, 0, -4}, {0.5f, 0.5f, -4}},
      // A map camera 10 up looking straight down, half-height 5: the ground ahead (+Z) is at
      // the top of its view.
      {"map camera", {0, 10, 0}, {90, 0, 0}, true, {0, 0, 5}, {0.5f, 1.0f, 10}},
      {"map camera side", {0, 10, 0}, {90, 0, 0}, true, {5 * 16.0f / 9.0f, 0, 0}, {1.0f, 0.5f, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case keeps earlier cameras out of it.
    RuntimeEngine engine;
    // With no target texture the aspect comes from the screen, here 16:9.
    engine.Get<UISystem>().SetScreenSize({1920, 1080});
    GameObject& o = engine.CreateObject("Camera");
    Camera& cam = o.AddComponent<Camera>();
    cam.fieldOfView = 90;
    cam.orthographic = c.ortho;
    // Set for every case, though the perspective results do not depend on it.
    cam.orthographicSize = 5;
    o.transform().SetPosition(c.cameraPos);
    o.transform().SetEulerAngles(c.cameraEuler);
    const Vec3 p = cam.WorldToViewportPoint(c.world);
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    // Depth keeps its sign: the point behind the camera lands at the view's centre like the one
    // ahead, and only z = -4 tells them apart.
    EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
  }
}

// The screen is 16:9, so an aspect of 256 / 512 = 0.5 can only come from the texture.
TEST(Camera, RenderTargetSetsTheAspectAndViewportRoundTrips) {
  RuntimeEngine engine;
  engine.Get<UISystem>().SetScreenSize({1920, 1080});
  GameObject& o = engine.CreateObject("MapCamera");
  Camera& cam = o.AddComponent<Camera>();
  cam.targetTexture = {"Map", 256, 512};
  EXPECT_FLOAT_EQ(cam.Aspect(), 0.5f);
  o.transform().SetPosition({3, 4, 5});
  // Turning on two axes makes the round trip fail if the inverse undoes the rotations in the wrong
  // order.
  o.transform().SetEulerAngles({20, 40, 0});
  const Vec3 world{7, 1, 20};
  const Vec3 vp = cam.WorldToViewportPoint(world);
  const Vec3 back = cam.ViewportToWorldPoint(vp);
  EXPECT_NEAR(back.x, world.x, 1e-3f);
  EXPECT_NEAR(back.y, world.y, 1e-3f);
  EXPECT_NEAR(back.z, world.z, 1e-3f);
  // Screen points are in the target's pixels, 256 by 512, not the screen's.
  const Vec3 screen = cam.WorldToScreenPoint(world);
  EXPECT_NEAR(screen.x, vp.x * 256, 1e-3f);
  EXPECT_NEAR(screen.y, vp.y * 512, 1e-3f);
}

TEST(Camera, MainPrefersTheTaggedEnabledCamera) {
  RuntimeEngine engine;
  GameObject& a = engine.CreateObject("A");
  Camera& ca = a.AddComponent<Camera>();
  GameObject& b = engine.CreateObject("B");
  Camera& cb = b.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(engine), &ca);
  b.SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(engine), &cb);
  // B keeps its tag, so falling back to A shows that a disabled camera is passed over even when
  // tagged.
  cb.SetEnabled(false);
  EXPECT_EQ(Camera::Main(engine), &ca);
}

}  // namespace
}  // namespace tethered
