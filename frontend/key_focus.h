#pragma once
// Keyboard use of the menu and of a level's pages: the arrow keys move a visible focus from
// button to button (only buttons a tap could reach, so nothing behind a popup), Enter presses the
// focused one. A touch or click puts the focus away until the next arrow.
#include <vector>

#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"

namespace tethered {

enum class FocusMove { Up, Down, Left, Right };

// Of the rectangles, the one to go to from `from` (an index, or -1 for none yet) in that
// direction: the nearest ahead, keeping to the line; -1 when none lies that way. With none yet,
// the one closest to `centre`.
int PickFocus(const std::vector<Rect>& rects, int from, FocusMove move, Vec2 centre);

class KeyFocus : public Component {
 public:
  static constexpr Registered<KeyFocus> _instance{};
  // The highlight: an element on a canvas of its own, laid over the focused button; its four
  // children are the edges (top, bottom, left, right).
  Ref<GameObject> ring;
  float margin = 14;  // reference pixels around the button
  float thickness = 8;
  // When set, the ring serves only these pages (a level's): the keys reach it while one of them
  // shows, and only its buttons; otherwise they drive.
  std::vector<Ref<GameObject>> pages;

  // The app's keys; false when there is no menu to move through (the keys go on to driving).
  static bool Move(Engine& engine, FocusMove move);
  static bool Press(Engine& engine);

  GameObject* Focused() const;
  void MoveFocus(FocusMove move);
  bool PressFocused();
  // Active buttons that take presses and that a tap at their centre would reach.
  std::vector<GameObject*> Reachable() const;

  void Awake() override;
  void LateUpdate() override;

 private:
  void PlaceRing();
  bool Serving() const;
  Ref<GameObject> focused_;
};

}  // namespace tethered
