/*
 * Gives the UI tests a running engine and short calls for building element trees and playing
 * touches into them. The fixture owns one engine per test; canvases, images and buttons are
 * created in it and handed out as references, so they live no longer than that engine. Injected
 * touches and running fades advance as the test steps frames, so a test builds its tree, injects
 * input, steps, and then checks.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "runtime/root/runtime_engine.h"
#include "runtime/ui/ui_system_impl.h"

namespace tethered::testing {

// Notes each pointer moment its object receives, as "down:name" and "up:name".
class PointerLog : public Component {
 public:
  // Keeps only the pointer, so the list must outlive every pointer event sent to this object.
  explicit PointerLog(std::vector<std::string>* out) : out_(out) {}
  bool WantsUpdate() const override { return false; }
  void OnPointerDown(const PointerEvent&) override {
    out_->push_back("down:" + gameObject().Name());
  }
  void OnPointerUp(const PointerEvent&) override { out_->push_back("up:" + gameObject().Name()); }

 private:
  std::vector<std::string>* out_;
};

class UiTest : public ::testing::Test {
 protected:
  UiTest() { e.Get<Log>().SetEcho(false); }
  // The cast is unchecked and relies on the engine's UISystem being a UISystemImpl.
  UISystemImpl& ui() { return static_cast<UISystemImpl&>(e.Get<UISystem>()); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) e.Step(1.0 / 60);
  }
  // Adding 0.5 rounds to the nearest frame, where a plain cast could lose one: 0.25 s gives 15.
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }

  GameObject& MakeCanvas(const char* name = "Canvas", int order = 0) {
    GameObject& c = e.CreateObject(name);
    c.AddComponent<Canvas>().sortOrder = order;
    return c;
  }
  // An element of `size` with its pivot at (x, y) reference pixels from the parent's middle.
  GameObject& MakeImage(const char* name, GameObject& parent, Vec2 size, Vec2 at = {}) {
    GameObject& o = e.CreateObject(name, &parent);
    o.AddComponent<UIRect>().size = size;
    o.AddComponent<Image>();
    o.transform().SetLocalPosition({at.x, at.y, 0});
    return o;
  }
  GameObject& MakeButton(const char* name, GameObject& parent, Vec2 size, Vec2 at = {}) {
    GameObject& o = MakeImage(name, parent, size, at);
    o.AddComponent<Button>();
    return o;
  }
  // A press and release at a point, one frame each.
  void Click(Vec2 p, int finger = 0) {
    ui().InjectTouch(finger, p, TouchPhase::Began);
    Frames(1);
    ui().InjectTouch(finger, p, TouchPhase::Ended);
    Frames(1);
  }

  RuntimeEngine e;
};

inline void ExpectRect(const Rect& got, const Rect& want, float tol = 1e-2f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.w, want.w, tol);
  EXPECT_NEAR(got.h, want.h, tol);
}

}  // namespace tethered::testing
