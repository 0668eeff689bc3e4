#pragma once
// The interface toolkit: a canvas of elements laid out in a 1920x1080 reference space, images,
// text labels, buttons, touch routing and cross-fades.
//
// Layout: the 1920x1080 reference fits the screen whole (Scale() = the smaller of screen width /
// 1920 and screen height / 1080), so the canvas is at least the reference in both directions, the
// spare side follows the aspect ratio, and elements anchored to an edge stay there.
// An element's rectangle comes from its UIRect inside its parent's rectangle, offset by its local
// position and scaled by its local scale around its pivot; the scale carries on to its children.
// An object without a UIRect covers its parent's rectangle (moved and scaled the same way).
//
// Touches: each pointer press goes to the top-most element under it that catches touches (an
// active Graphic with raycastTarget, whose RaycastFilters all accept the point), and to each of
// its parents up to and including the first that carries a Button. The release goes to the same
// objects, with `target` the element under the finger at that moment.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/object.h"

namespace tethered {

inline constexpr Vec2 kReferenceResolution{1920, 1080};

// Root of an interface; elements are its descendants. Later siblings draw on top.
class Canvas : public Component {
 public:
  int sortOrder = 0;  // canvases with a higher order draw, and take touches, first
  bool WantsUpdate() const override { return false; }
};

// Rectangle of an element inside its parent's rectangle. The element's transform local
// position offsets its pivot from the anchor point, in reference pixels.
class UIRect : public Component {
 public:
  Vec2 size{100, 100};
  Vec2 anchor{0.5f, 0.5f};  // 0..1 of the parent's rectangle
  Vec2 pivot{0.5f, 0.5f};   // 0..1 of this rectangle
  bool WantsUpdate() const override { return false; }
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // x, y: bottom-left
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// Something drawn: colour, alpha cross-fade and whether it catches touches.
class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  // Fades the element's own alpha multiplier (not `color`) linearly from where it is, optionally
  // on unscaled time. A new fade replaces the running one; a duration of 0, or an element that
  // is hidden, takes the value at once (a fade whose element gets hidden ends at its value).
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
  float CanvasAlpha() const { return canvasAlpha_; }
  void SetCanvasAlpha(float a) { canvasAlpha_ = a; }
  bool WantsUpdate() const override { return false; }

 private:
  float canvasAlpha_ = 1;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  std::string picture;  // a texture in assets/textures (without extension); empty = flat colour
  float fillAmount = 1;
  FillMethod fillMethod = FillMethod::None;
  int fillOrigin = 0;      // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 top
  float cornerRadius = 0;  // reference pixels; rounded panels and buttons
  bool preserveAspect = false;
};

enum class TextAlign { Left, Center, Right };

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 48;  // reference pixels
  TextAlign alignment = TextAlign::Center;
  bool bold = false;
  Color outline{0, 0, 0, 0};  // drawn behind the glyphs when its alpha is above 0
};

// Clickable element. A press on it selects it; click handlers run on release over the same
// element. A button that is not interactable still takes presses but does nothing with them.
class Button : public Component {
 public:
  bool interactable = true;
  std::vector<std::function<void()>> onClick;
  void AddListener(std::function<void()> f) { onClick.push_back(std::move(f)); }
  // A click runs `target`'s operation of that name, as long as the target lives; an unknown name
  // is an error in the log.
  void AddCall(Component& target, std::string operation);
  bool Pressed() const { return pressed_; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  bool WantsUpdate() const override { return false; }
  void Click();  // what a completed press does: the handlers, if interactable and active

 private:
  bool pressed_ = false;
};

// Lets an element refuse touches that fall on parts of it (see-through pixels and the like).
class RaycastFilter {
 public:
  virtual ~RaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vec2 screenPoint) = 0;
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;  // pixels from the bottom-left of the screen
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

struct PointerEvent {
  int pointerId = 0;
  Vec2 position;  // screen pixels, bottom-left origin
  GameObject* target = nullptr;
};

// Touch input and the routing of presses to interface elements.
class UISystem {
 public:
  virtual ~UISystem() = default;
  virtual Vec2 ScreenSize() const = 0;
  virtual void SetScreenSize(Vec2 pixels) = 0;
  // The touches of this frame, one per finger down (or lifted this frame).
  virtual const std::vector<Touch>& Touches() const = 0;
  // Input from the platform (window, tests): a finger goes down, moves or lifts. Taken at the
  // start of the next frame; a finger changes phase at most once a frame (moves add up), so a
  // down and up injected together show as Began, then Ended a frame later.
  virtual void InjectTouch(int fingerId, Vec2 position, TouchPhase phase) = 0;
  // The element last pressed (the currently selected element).
  virtual GameObject* CurrentSelected() const = 0;
  virtual void SetSelected(GameObject* object) = 0;
  // Top-most active element under the point that catches touches.
  virtual GameObject* HitTest(Vec2 screenPoint) const = 0;
  // Screen rectangle of an element, after canvas scaling; empty when it is on no canvas.
  virtual Rect ScreenRect(const GameObject& element) const = 0;
  // Presses and releases an element directly, as a tap on it would, without a hit test; false
  // (and nothing done) when the element is not active or its button is not interactable.
  virtual bool Tap(GameObject& element) = 0;
  // Canvas scale: screen pixels per reference pixel.
  virtual float Scale() const = 0;
};

}  // namespace tethered
