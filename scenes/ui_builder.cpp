/*
 * Creates interface objects and attaches their components, each helper returning a reference to
 * what it made so that the caller can adjust it. Element makes an object with a rectangle, and
 * AddImage and AddText supply a look or a caption; MakeButton and CoinBadge are composed from
 * these three.
 */
#include "scenes/ui_builder.h"

#include "frontend/menu_feedback.h"

namespace tethered::scenes {

GameObject& Element(Engine& e, GameObject& parent, std::string name, Vec2 pos, Vec2 size,
                    Vec2 anchor) {
  GameObject& o = e.CreateObject(std::move(name), &parent);
  auto& r = o.AddComponent<UIRect>();
  r.size = size;
  r.anchor = anchor;
  o.transform().SetLocalPosition({pos.x, pos.y, 0});
  return o;
}

Image& AddImage(GameObject& o, Color color, std::string picture, float corner) {
  auto& img = o.AddComponent<Image>();
  img.color = color;
  img.picture = std::move(picture);
  img.cornerRadius = corner;
  return img;
}

Text& AddText(Engine& e, GameObject& parent, std::string name, std::string text, Vec2 pos,
              Vec2 size, float fontSize, Color color, Vec2 anchor) {
  GameObject& o = Element(e, parent, std::move(name), pos, size, anchor);
  auto& t = o.AddComponent<Text>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.color = color;
  return t;
}

GameObject& MakeCanvas(Engine& e, std::string name, int sortOrder) {
  GameObject& o = e.CreateObject(std::move(name));
  o.AddComponent<Canvas>().sortOrder = sortOrder;
  return o;
}

}  // namespace tethered::scenes

namespace tethered::scenes {

GameObject& MakeButton(Engine& e, GameObject& parent, std::string name, std::string caption,
                       Vec2 pos, Vec2 size, Color color, std::function<void()> onClick, Vec2 anchor,
                       float fontSize) {
  GameObject& b = Element(e, parent, std::move(name), pos, size, anchor);
  // The corner radius is 30% of the shorter side: a 400 by 100 button gets 30, and its caption box
  // below is 370 by 90.
  AddImage(b, color, {}, std::min(size.x, size.y) * 0.3f);
  auto& button = b.AddComponent<Button>();
  // A null callback adds no listener, so a caller can attach one later through the Button.
  if (onClick) button.AddListener(std::move(onClick));
  if (!caption.empty()) {
    // Inset from the rounded edge, so a caption shrunk to fit keeps clear of it.
    Text& t = AddText(e, b, "Caption", std::move(caption), {0, 0},
                      {size.x - std::min(size.x, size.y) * 0.3f, size.y * 0.9f}, fontSize);
    t.bold = true;
    t.outline = {0, 0, 0, 0.45f};
  }
  return b;
}

Text& CoinBadge(Engine& e, GameObject& parent, Vec2 pos, Vec2 anchor) {
  GameObject& badge = Element(e, parent, "CoinBadge", pos, {340, 96}, anchor);
  // A radius of half the height, 48 of 96, rounds the ends fully; the coin's 36 of 72 makes it a
  // disc.
  AddImage(badge, palette::kPanel, {}, 48);
  GameObject& coin = Element(e, badge, "Coin", {-120, 0}, {72, 72});
  AddImage(coin, palette::kGold, {}, 36);
  // The coin spans -156 to -84 from the badge's centre and this box -70 to 150, so the two do not
  // overlap.
  Text& t = AddText(e, badge, "Coins", "0", {40, 0}, {220, 90}, 56, palette::kGold);
  t.bold = true;
  auto& roll = badge.AddComponent<CoinRoll>();
  roll.label = t.refAs<Text>();
  roll.badge = badge.ref();
  return t;
}

GameObject& Overlay(Engine& e, GameObject& parent, std::string name, Color color) {
  // No rectangle of its own: the element covers its parent's.
  GameObject& o = e.CreateObject(std::move(name), &parent);
  AddImage(o, color);
  return o;
}

}  // namespace tethered::scenes
