/*
 * Moves a highlight ring between on-screen buttons and presses the one it marks. The static entry
 * points look up the registered instance and go on only while it serves. A move collects the
 * reachable buttons afresh, lets a purely geometric function choose among their rectangles, then
 * places the ring. `focused_` is shared by moving, pressing and the per-frame check, which drops
 * it when a touch begins or the button can no longer be reached.
 */
#include "frontend/key_focus.h"

#include <cmath>
#include <limits>

namespace tethered {

namespace {

Vec2 Centre(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// Unit vectors with y growing upward; their length of 1 lets PickFocus read its products as
// distances.
Vec2 Direction(FocusMove m) {
  switch (m) {
    case FocusMove::Up:
      return {0, 1};
    case FocusMove::Down:
      return {0, -1};
    case FocusMove::Left:
      return {-1, 0};
    case FocusMove::Right:
      break;
  }
  return {1, 0};
}

// An object counts as within itself, and a null `o` gives false.
bool Within(const GameObject* o, const GameObject* ancestor) {
  for (; o; o = o->Parent())
    if (o == ancestor) return true;
  return false;
}

}  // namespace

int PickFocus(const std::vector<Rect>& rects, int from, FocusMove move, Vec2 centre) {
  float best = std::numeric_limits<float>::max();
  int pick = -1;
  // With no valid start the direction is ignored and the centre nearest to `centre` wins; an empty
  // list leaves -1.
  if (from < 0 || from >= static_cast<int>(rects.size())) {
    for (size_t i = 0; i < rects.size(); ++i) {
      const Vec2 c = Centre(rects[i]);
      const float d = std::hypot(c.x - centre.x, c.y - centre.y);
      if (d < best) best = d, pick = static_cast<int>(i);
    }
    return pick;
  }
  const Vec2 at = Centre(rects[from]), dir = Direction(move);
  for (size_t i = 0; i < rects.size(); ++i) {
    if (static_cast<int>(i) == from) continue;
    const Vec2 c = Centre(rects[i]);
    const float dx = c.x - at.x, dy = c.y - at.y;
    const float ahead = dx * dir.x + dy * dir.y;
    // `ahead` is the distance along the direction, so centres behind the start, level with it or
    // at most one pixel ahead are no candidates.
    if (ahead <= 1) continue;
    const float aside = std::abs(dx * dir.y - dy * dir.x);
    // Straying from the line costs more than distance, so a row or column is followed.
    const float score = ahead + 2.5f * aside;
    // Moving right, a centre 100 ahead and 40 aside scores 100 + 2.5 * 40 = 200 and loses to one
    // 180 straight ahead. On equal scores the earlier index stays.
    if (score < best) best = score, pick = static_cast<int>(i);
  }
  return pick;
}

void KeyFocus::Awake() {
  engine().Provide(refAs<KeyFocus>());
  if (GameObject* r = ring.get()) r->SetActive(false);
}

bool KeyFocus::Serving() const {
  if (!IsActiveAndEnabled()) return false;
  // An empty list means no restriction to pages, so being active and enabled is enough.
  if (pages.empty()) return true;
  for (const auto& p : pages)
    if (p && p->ActiveInHierarchy()) return true;
  return false;
}

bool KeyFocus::Move(Engine& engine, FocusMove move) {
  KeyFocus* k = _instance.get();
  // The lookup names no engine, so an instance belonging to a different one is refused here.
  if (!k || &k->engine() != &engine || !k->Serving()) return false;
  k->MoveFocus(move);
  return true;
}

bool KeyFocus::Press(Engine& engine) {
  KeyFocus* k = _instance.get();
  if (!k || &k->engine() != &engine || !k->Serving()) return false;
  k->PressFocused();
  // True means the key was taken, not that a button was pressed: PressFocused's own result is
  // dropped.
  return true;
}

GameObject* KeyFocus::Focused() const { return focused_.get(); }

std::vector<GameObject*> KeyFocus::Reachable() const {
  std::vector<GameObject*> out;
  UISystem& ui = engine().Get<UISystem>();
  const Vec2 screen = ui.ScreenSize();
  for (auto& o : engine().Objects()) {
    if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    const Button* b = o->GetComponent<Button>();
    if (!b || !b->Enabled() || !b->interactable) continue;
    if (!pages.empty()) {
      bool onPage = false;
      for (const auto& p : pages)
        if (p && p->ActiveInHierarchy() && Within(o.get(), p.get())) onPage = true;
      if (!onPage) continue;
    }
    const Rect r = ui.ScreenRect(*o);
    if (r.w <= 1 || r.h <= 1) continue;
    const Vec2 c = Centre(r);
    // The centre decides: a button partly in view is left out when its centre is off the screen.
    if (c.x < 0 || c.y < 0 || c.x > screen.x || c.y > screen.y) continue;
    // What a tap there would reach belongs to this button and to no button inside it.
    GameObject* hit = ui.HitTest(c);
    if (!Within(hit, o.get())) continue;
    bool inner = false;
    for (GameObject* h = hit; h && h != o.get(); h = h->Parent())
      if (h->GetComponent<Button>()) inner = true;
    if (!inner) out.push_back(o.get());
  }
  return out;
}

void KeyFocus::MoveFocus(FocusMove move) {
  const auto buttons = Reachable();
  std::vector<Rect> rects;
  int from = -1;
  for (size_t i = 0; i < buttons.size(); ++i) {
    // `rects` runs parallel to `buttons`, so one index serves both. A focus missing from the list
    // leaves `from` at -1, and the move starts again from the screen's centre.
    rects.push_back(engine().Get<UISystem>().ScreenRect(*buttons[i]));
    if (buttons[i] == focused_.get()) from = static_cast<int>(i);
  }
  const Vec2 screen = engine().Get<UISystem>().ScreenSize();
  const int pick = PickFocus(rects, from, move, {screen.x / 2, screen.y / 2});
  // With no button that way the focus stays where it was.
  if (pick >= 0) focused_ = buttons[pick]->ref();
  PlaceRing();
}

bool KeyFocus::PressFocused() {
  GameObject* f = focused_.get();
  // With nothing chosen yet, the first press shows the ring rather than pressing blind.
  if (!f) {
    MoveFocus(FocusMove::Down);
    return false;
  }
  const auto buttons = Reachable();
  // The focused button may have been covered or disabled since it was chosen, so it is checked
  // again before the tap.
  if (std::find(buttons.begin(), buttons.end(), f) == buttons.end()) return false;
  return engine().Get<UISystem>().Tap(*f);
}

void KeyFocus::LateUpdate() {
  // A finger or the mouse takes over from the keys.
  for (const Touch& t : engine().Get<UISystem>().Touches())
    if (t.phase == TouchPhase::Began) focused_ = {};
  if (GameObject* f = focused_.get()) {
    const auto buttons = Reachable();
    if (std::find(buttons.begin(), buttons.end(), f) == buttons.end()) focused_ = {};
  }
  PlaceRing();
}

void KeyFocus::PlaceRing() {
  GameObject* r = ring.get();
  if (!r) return;
  GameObject* f = focused_.get();
  if (!f) {
    if (r->ActiveSelf()) r->SetActive(false);
    return;
  }
  const float scale = engine().Get<UISystem>().Scale();
  if (scale <= 0) return;
  const Rect s = engine().Get<UISystem>().ScreenRect(*f);
  // Screen pixels are divided by the canvas scale to get reference pixels: a button 300 wide at
  // scale 1.5 gives 200, and with a margin of 14 on both sides 228.
  const float w = s.w / scale + 2 * margin, h = s.h / scale + 2 * margin;
  if (auto* rect = r->GetComponent<UIRect>()) {
    // Corner anchor and centred pivot let the position set below be simply the button's centre.
    rect->anchor = {0, 0};
    rect->pivot = {0.5f, 0.5f};
    rect->size = {w, h};
  }
  r->transform().SetLocalPosition({(s.x + s.w / 2) / scale, (s.y + s.h / 2) / scale, 0});
  // Both arrays follow the order of the ring's children. Using one point as anchor and pivot keeps
  // each edge's thickness inside the ring's border.
  const Vec2 sizes[] = {{w, thickness}, {w, thickness}, {thickness, h}, {thickness, h}};
  const Vec2 anchors[] = {{0.5f, 1}, {0.5f, 0}, {0, 0.5f}, {1, 0.5f}};
  for (size_t i = 0; i < 4 && i < r->Children().size(); ++i)
    if (auto* edge = r->Children()[i]->GetComponent<UIRect>()) {
      edge->size = sizes[i];
      edge->anchor = anchors[i];
      edge->pivot = anchors[i];
    }
  if (!r->ActiveSelf()) r->SetActive(true);
}

}  // namespace tethered
