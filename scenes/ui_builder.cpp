#include "scenes/ui_builder.h"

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
  auto& r = o.AddComponent<UIRect>();
  r.size = kReferenceResolution;
  return o;
}

void Stretch(GameObject& o) {
  if (auto* r = o.GetComponent<UIRect>()) {
    r->anchor = {0.5f, 0.5f};
    r->size = kReferenceResolution;
  }
}

}  // namespace tethered::scenes
