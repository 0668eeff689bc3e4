#include "runtime/ui/ui_system_impl.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace tethered {

namespace {

// Placement of an element: its rectangle in its own units around its pivot, and how those
// units map to the canvas's reference space (offset, then per-axis scale).
struct Frame {
  Vec2 origin{0, 0};
  Vec2 scale{1, 1};
  Rect local;
};

Frame ChildFrame(const Frame& parent, const GameObject& child) {
  const UIRect* r = child.GetComponent<UIRect>();
  // Without a rectangle of its own an element covers its parent's.
  Vec2 size = r ? r->size : Vec2{parent.local.w, parent.local.h};
  Vec2 anchor = r ? r->anchor : Vec2{0.5f, 0.5f};
  Vec2 pivot = r ? r->pivot : Vec2{0.5f, 0.5f};
  Vec3 lp = child.transform().LocalPosition();
  Vec3 ls = child.transform().LocalScale();
  Vec2 at{parent.local.x + anchor.x * parent.local.w + lp.x,
          parent.local.y + anchor.y * parent.local.h + lp.y};
  Frame f;
  f.origin = {parent.origin.x + parent.scale.x * at.x, parent.origin.y + parent.scale.y * at.y};
  f.scale = {parent.scale.x * ls.x, parent.scale.y * ls.y};
  f.local = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  return f;
}

Rect ToScreen(const Frame& f, float screenScale) {
  float x0 = f.origin.x + f.scale.x * f.local.x;
  float x1 = f.origin.x + f.scale.x * (f.local.x + f.local.w);
  float y0 = f.origin.y + f.scale.y * f.local.y;
  float y1 = f.origin.y + f.scale.y * (f.local.y + f.local.h);
  if (x1 < x0) std::swap(x0, x1);  // mirrored by a negative scale
  if (y1 < y0) std::swap(y0, y1);
  return {x0 * screenScale, y0 * screenScale, (x1 - x0) * screenScale, (y1 - y0) * screenScale};
}

// Screen pixels per reference pixel of what the element draws: the canvas's scale times the
// element's own scale and its parents' (the smaller axis, so squashed text still fits).
float PixelScale(const Frame& f, float screenScale) {
  return std::min(std::abs(f.scale.x), std::abs(f.scale.y)) * screenScale;
}

bool HasCanvas(const GameObject& o) { return o.GetComponent<Canvas>() != nullptr; }

// The canvas an element belongs to: its top-most ancestor (or itself) carrying one.
const GameObject* RootCanvas(const GameObject& o) {
  const GameObject* root = nullptr;
  for (const GameObject* p = &o; p; p = p->Parent())
    if (HasCanvas(*p)) root = p;
  return root;
}

bool Usable(const Component& c) { return !c.IsDestroyed() && c.Enabled(); }

}  // namespace

struct UISystemImpl::Impl {
  struct Finger {
    int id = 0;
    Vec2 position;
    Vec2 delta;
    TouchPhase phase = TouchPhase::Began;
    bool seen = false;                     // had an event this frame
    std::vector<Ref<GameObject>> pressed;  // the objects the press went to
  };
  struct Queued {
    int id;
    Vec2 position;
    TouchPhase phase;
  };
  struct Fade {
    Ref<Graphic> graphic;
    const Graphic* raw;
    float from, to;
    double duration, elapsed;
    bool unscaled;
  };

  explicit Impl(Engine& e) : engine(e) {}

  Engine& engine;
  Vec2 screen = kReferenceResolution;
  std::vector<Touch> touches;
  std::vector<Finger> fingers;
  std::vector<Queued> queue;
  Ref<GameObject> selected;
  std::vector<Fade> fades;

  // The reference layout fits whole: on screens narrower than 16:9 the width decides, so
  // nothing anchored to a side falls off; on wider ones the height does.
  float ScaleFactor() const {
    return std::min(screen.x / kReferenceResolution.x, screen.y / kReferenceResolution.y);
  }

  Frame CanvasFrame() const {
    Frame f;
    f.local = {0, 0, screen.x / ScaleFactor(), screen.y / ScaleFactor()};
    return f;
  }

  // Active canvases, lowest first in draw order.
  std::vector<GameObject*> Canvases() const {
    std::vector<std::pair<int, GameObject*>> found;
    for (auto& o : engine.Objects()) {
      if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
      Canvas* c = o->GetComponent<Canvas>();
      if (!c || !c->Enabled() || RootCanvas(*o) != o.get()) continue;
      found.emplace_back(c->sortOrder, o.get());
    }
    std::stable_sort(found.begin(), found.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<GameObject*> out;
    for (auto& [order, o] : found) out.push_back(o);
    return out;
  }

  template <class Visit>
  void Walk(GameObject& node, const Frame& f, Visit& visit) const {
    visit(node, f);
    for (auto* c : node.Children())
      if (!c->IsDestroyed() && c->ActiveSelf()) Walk(*c, ChildFrame(f, *c), visit);
  }

  bool Catches(GameObject& o, Vec2 point, const Frame& f) const {
    bool target = false;
    for (auto* g : o.GetComponents<Graphic>())
      if (g->Enabled() && g->raycastTarget) target = true;
    if (!target || !ToScreen(f, ScaleFactor()).Contains(point)) return false;
    for (auto& c : o.Components()) {
      if (!Usable(*c)) continue;
      if (auto* filter = dynamic_cast<RaycastFilter*>(c.get()))
        if (!filter->IsRaycastLocationValid(point)) return false;
    }
    return true;
  }

  GameObject* Hit(Vec2 point) const {
    auto canvases = Canvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
      GameObject* top = nullptr;
      auto visit = [&](GameObject& o, const Frame& f) {
        if (Catches(o, point, f)) top = &o;  // later in the walk draws on top
      };
      Walk(**it, CanvasFrame(), visit);
      if (top) return top;
    }
    return nullptr;
  }

  // Where presses go: the element and its parents up to the first button, within its canvas.
  std::vector<Ref<GameObject>> Chain(GameObject& element) const {
    std::vector<Ref<GameObject>> out;
    const GameObject* root = RootCanvas(element);
    for (GameObject* o = &element; o; o = o->Parent()) {
      out.push_back(o->ref());
      if (o->GetComponent<Button>() || o == root) break;
    }
    return out;
  }

  template <class Call>
  void Deliver(const std::vector<Ref<GameObject>>& chain, Call call) {
    for (auto& r : chain) {
      if (!r.alive()) continue;
      auto keep = r.weak().lock();      // a handler may destroy the object under us
      auto comps = keep->Components();  // or add and remove components
      for (auto& c : comps)
        if (Usable(*c)) call(*c);
    }
  }

  void Press(Finger& f) {
    PointerEvent e{f.id, f.position, Hit(f.position)};
    f.pressed.clear();
    if (!e.target) return;
    f.pressed = Chain(*e.target);
    auto chain = f.pressed;
    Deliver(chain, [&](Component& c) { c.OnPointerDown(e); });
  }

  void Release(Finger& f, bool canceled) {
    auto chain = std::move(f.pressed);
    f.pressed.clear();
    if (chain.empty()) return;
    PointerEvent e{f.id, f.position, canceled ? nullptr : Hit(f.position)};
    Deliver(chain, [&](Component& c) { c.OnPointerUp(e); });
  }

  Finger* FindFinger(int id) {
    for (auto& f : fingers)
      if (f.id == id) return &f;
    return nullptr;
  }

  void BeginFrame() {
    fingers.erase(std::remove_if(fingers.begin(), fingers.end(),
                                 [](const Finger& f) {
                                   return f.phase == TouchPhase::Ended ||
                                          f.phase == TouchPhase::Canceled;
                                 }),
                  fingers.end());
    for (auto& f : fingers) {
      f.seen = false;
      f.delta = {0, 0};
      f.phase = TouchPhase::Stationary;
    }
    // One change of phase per finger and frame, so a quick tap is seen as down, then up a
    // frame later; moves within a frame add up. What does not fit waits for the next frame.
    auto pending = std::move(queue);
    queue.clear();
    std::vector<int> waiting;
    auto wait = [&](const Queued& q) {
      queue.push_back(q);
      waiting.push_back(q.id);
    };
    for (const auto& q : pending) {
      if (std::find(waiting.begin(), waiting.end(), q.id) != waiting.end()) {
        queue.push_back(q);
        continue;
      }
      Finger* f = FindFinger(q.id);
      bool moving = q.phase == TouchPhase::Moved || q.phase == TouchPhase::Stationary;
      if (q.phase == TouchPhase::Began && !f) {
        fingers.push_back({q.id, q.position, {0, 0}, TouchPhase::Began, true, {}});
        Press(*FindFinger(q.id));  // the list may have grown
        continue;
      }
      if (!f) continue;  // a move or lift of a finger that is not down
      if (f->seen && f->phase == TouchPhase::Began) {
        wait(q);
        continue;
      }
      f->delta = f->delta + (q.position - f->position);
      f->position = q.position;
      f->seen = true;
      if (moving || q.phase == TouchPhase::Began) {
        f->phase =
            (f->delta.x != 0 || f->delta.y != 0) ? TouchPhase::Moved : TouchPhase::Stationary;
      } else {
        f->phase = q.phase;
        Release(*FindFinger(q.id), q.phase == TouchPhase::Canceled);
      }
    }
    touches.clear();
    for (auto& f : fingers) touches.push_back({f.id, f.position, f.delta, f.phase});
  }

  void StartFade(Graphic& g, float alpha, float duration, bool unscaled) {
    fades.erase(
        std::remove_if(fades.begin(), fades.end(), [&](const Fade& f) { return f.raw == &g; }),
        fades.end());
    // A hidden element cannot animate; it takes the end value at once.
    if (!(duration > 0) || g.IsDestroyed() || !g.gameObject().ActiveInHierarchy()) {
      g.SetCanvasAlpha(alpha);
      return;
    }
    fades.push_back({g.refAs<Graphic>(), &g, g.CanvasAlpha(), alpha, duration, 0, unscaled});
  }

  void UpdateFades(const Time& time) {
    for (auto& f : fades) {
      Graphic* g = f.graphic.get();
      if (!g) {
        f.duration = -1;
        continue;
      }
      if (!g->gameObject().ActiveInHierarchy()) {
        g->SetCanvasAlpha(f.to);
        f.duration = -1;
        continue;
      }
      f.elapsed += f.unscaled ? time.unscaledDeltaTime : time.deltaTime;
      double t = std::min(1.0, f.elapsed / f.duration);
      if (f.elapsed >= f.duration - 1e-9) t = 1;
      g->SetCanvasAlpha(t >= 1 ? f.to : f.from + (f.to - f.from) * float(t));
      if (t >= 1) f.duration = -1;
    }
    fades.erase(
        std::remove_if(fades.begin(), fades.end(), [](const Fade& f) { return f.duration < 0; }),
        fades.end());
  }
};

UISystemImpl::UISystemImpl(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
UISystemImpl::~UISystemImpl() = default;

void UISystemImpl::BeginFrame(Engine&) { impl_->BeginFrame(); }
void UISystemImpl::Animate(Engine& engine) { impl_->UpdateFades(engine.time()); }

void UISystemImpl::StartCrossFade(Graphic& graphic, float alpha, float duration,
                                  bool ignoreTimeScale) {
  impl_->StartFade(graphic, alpha, duration, ignoreTimeScale);
}

Vec2 UISystemImpl::ScreenSize() const { return impl_->screen; }

void UISystemImpl::SetScreenSize(Vec2 pixels) {
  if (!(pixels.x >= 1 && pixels.y >= 1)) {
    impl_->engine.Get<Log>().Warning("screen size " + std::to_string(pixels.x) + "x" +
                                     std::to_string(pixels.y) + " ignored");
    return;
  }
  impl_->screen = pixels;
}

const std::vector<Touch>& UISystemImpl::Touches() const { return impl_->touches; }

void UISystemImpl::InjectTouch(int fingerId, Vec2 position, TouchPhase phase) {
  impl_->queue.push_back({fingerId, position, phase});
}

GameObject* UISystemImpl::CurrentSelected() const { return impl_->selected.get(); }

void UISystemImpl::SetSelected(GameObject* object) {
  impl_->selected = object ? object->ref() : Ref<GameObject>();
}

GameObject* UISystemImpl::HitTest(Vec2 screenPoint) const { return impl_->Hit(screenPoint); }

namespace {

std::optional<Frame> FrameOf(const GameObject& element, const Frame& canvas) {
  const GameObject* root = RootCanvas(element);
  if (!root) return std::nullopt;
  std::vector<const GameObject*> path;
  for (const GameObject* o = &element; o != root; o = o->Parent()) path.push_back(o);
  Frame f = canvas;
  for (auto it = path.rbegin(); it != path.rend(); ++it) f = ChildFrame(f, **it);
  return f;
}

}  // namespace

Rect UISystemImpl::ScreenRect(const GameObject& element) const {
  const auto f = FrameOf(element, impl_->CanvasFrame());
  return f ? ToScreen(*f, impl_->ScaleFactor()) : Rect{};
}

float UISystemImpl::PixelScale(const GameObject& element) const {
  const auto f = FrameOf(element, impl_->CanvasFrame());
  return f ? tethered::PixelScale(*f, impl_->ScaleFactor()) : 0;
}

bool UISystemImpl::Tap(GameObject& element) {
  if (element.IsDestroyed() || !element.ActiveInHierarchy()) return false;
  auto chain = impl_->Chain(element);
  if (GameObject* last = chain.back().get())
    if (Button* b = last->GetComponent<Button>(); b && (!b->interactable || !b->Enabled()))
      return false;
  Rect r = ScreenRect(element);
  PointerEvent e{-1, {r.x + r.w / 2, r.y + r.h / 2}, &element};
  impl_->Deliver(chain, [&](Component& c) { c.OnPointerDown(e); });
  e.target = element.IsDestroyed() ? nullptr : &element;
  impl_->Deliver(chain, [&](Component& c) { c.OnPointerUp(e); });
  return true;
}

float UISystemImpl::Scale() const { return impl_->ScaleFactor(); }

void UISystemImpl::ForEachElement(
    const std::function<void(GameObject&, const Rect&, float)>& visit) const {
  float s = impl_->ScaleFactor();
  auto each = [&](GameObject& o, const Frame& f) {
    visit(o, ToScreen(f, s), tethered::PixelScale(f, s));
  };
  for (auto* c : impl_->Canvases()) impl_->Walk(*c, impl_->CanvasFrame(), each);
}

// ---------------------------------------------------------------- components

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  if (auto* ui = dynamic_cast<UISystemImpl*>(&engine().Get<UISystem>()))
    ui->StartCrossFade(*this, alpha, duration, ignoreTimeScale);
  else
    SetCanvasAlpha(alpha);
}

void Button::OnPointerDown(const PointerEvent&) {
  if (!interactable) return;  // still takes the press, so nothing behind it gets it
  pressed_ = true;
  engine().Get<UISystem>().SetSelected(&gameObject());
}

void Button::OnPointerUp(const PointerEvent& e) {
  bool was = pressed_;
  pressed_ = false;
  if (!was || !e.target) return;
  // Released over this button: the element under the finger belongs to it, not to a button
  // nested inside it.
  for (GameObject* o = e.target; o; o = o->Parent())
    if (o->GetComponent<Button>()) {
      if (o == &gameObject()) Click();
      return;
    }
}

void Button::AddCall(Component& target, std::string operation) {
  Ref<Component> t = target.refAs<Component>();
  AddListener([t, operation = std::move(operation)] {
    Component* c = t.get();
    if (c && !c->InvokeOperation(operation))
      c->engine().Get<Log>().Error("button: no operation \"" + operation + "\" on \"" +
                                   c->gameObject().Name() + "\"");
  });
}

void Button::Click() {
  if (!interactable || !IsActiveAndEnabled()) return;
  auto handlers = onClick;  // a handler may change the list
  for (auto& h : handlers)
    if (h) h();
}

}  // namespace tethered
