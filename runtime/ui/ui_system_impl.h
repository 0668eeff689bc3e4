#pragma once
// The engine's side of the interface toolkit.
#include <functional>
#include <memory>

#include "platform/engine.h"
#include "platform/ui.h"

namespace tethered {

// An engine system of the input phase (touches) and the animation phase (cross-fades).
class UISystemImpl : public UISystem, public EngineSystem {
 public:
  explicit UISystemImpl(Engine& engine);
  ~UISystemImpl() override;
  // Turns this frame's touches into pointer presses and releases on elements.
  void BeginFrame(Engine& engine) override;
  // Advances cross-fades (scaled or unscaled, per fade).
  void Animate(Engine& engine) override;
  // Called by Graphic::CrossFadeAlpha.
  void StartCrossFade(Graphic& graphic, float alpha, float duration, bool ignoreTimeScale);

  Vec2 ScreenSize() const override;
  void SetScreenSize(Vec2 pixels) override;
  const std::vector<Touch>& Touches() const override;
  void InjectTouch(int fingerId, Vec2 position, TouchPhase phase) override;
  GameObject* CurrentSelected() const override;
  void SetSelected(GameObject* object) override;
  GameObject* HitTest(Vec2 screenPoint) const override;
  Rect ScreenRect(const GameObject& element) const override;
  bool Tap(GameObject& element) override;
  float Scale() const override;

  // Screen pixels per reference pixel for what the element draws (its text, its corners): the
  // canvas scale times the element's world scale; 0 when it is on no canvas.
  float PixelScale(const GameObject& element) const;

  // Every active element of every canvas in draw order (lower canvases first, then depth
  // first, later siblings on top), with its screen rectangle and pixel scale: what a renderer
  // walks.
  void ForEachElement(const std::function<void(GameObject&, const Rect&, float)>& visit) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tethered
