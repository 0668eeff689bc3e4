#include "uimotion/alpha_button_click_mask.h"

#include <algorithm>
#include <cmath>

namespace tethered {

namespace {

// Product of the element's scales inside its canvas; only the signs are needed, to tell a
// mirrored element.
Vec2 ScaleInCanvas(const GameObject& element) {
  const GameObject* root = nullptr;
  for (const GameObject* o = &element; o; o = o->Parent())
    if (o->GetComponent<Canvas>()) root = o;
  Vec2 s{1, 1};
  for (const GameObject* o = &element; o && o != root; o = o->Parent()) {
    const Vec3 ls = o->transform().LocalScale();
    s = {s.x * ls.x, s.y * ls.y};
  }
  return s;
}

}  // namespace

void AlphaButtonClickMask::Start() {
  Image* img = gameObject().GetComponent<Image>();
  _image = img ? img->refAs<Image>() : Ref<Image>();
  started_ = true;
  Load(true);
}

void AlphaButtonClickMask::Load(bool report) {
  readable_ = false;
  pixels_.clear();
  info_ = {};
  Image* img = _image.get();
  loaded_ = img ? img->picture : std::string();
  const std::string needs = "AlphaButtonClickMask on \"" + gameObject().Name() +
                            "\" needs an Image with a readable texture; every point counts";
  if (!img || !HasPicture(loaded_)) {
    if (report) engine().Get<Log>().Error(needs);
    return;
  }
  std::string error;
  if (!ReadPicture(loaded_, &pixels_, &info_, &error) || info_.width <= 0 || info_.height <= 0) {
    if (report) {
      engine().Get<Log>().Error(error);
      engine().Get<Log>().Error(needs);
    }
    pixels_.clear();
    return;
  }
  readable_ = true;
}

double AlphaButtonClickMask::AlphaAt(double u, double v) const {
  const int w = info_.width, h = info_.height;
  // Texel centres sit at half steps; beyond the edge the edge texels repeat, as drawing has it.
  const double x = std::clamp(u * w - 0.5, -1.0, static_cast<double>(w));
  const double y = std::clamp(v * h - 0.5, -1.0, static_cast<double>(h));
  const double x0 = std::floor(x), y0 = std::floor(y);
  const double fx = x - x0, fy = y - y0;
  auto at = [&](double xi, double yi) -> double {
    const int cx = std::clamp(static_cast<int>(xi), 0, w - 1);
    const int cy = std::clamp(static_cast<int>(yi), 0, h - 1);
    return pixels_[(static_cast<size_t>(cy) * w + cx) * 4 + 3];
  };
  const double bottom = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  const double top = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  // Dividing last keeps a sample of exactly a tenth exact, so the threshold is sharp.
  return (bottom + (top - bottom) * fy) / 255.0;
}

bool AlphaButtonClickMask::IsRaycastLocationValid(Vec2 screenPoint) {
  Image* img = _image.get();
  if (!started_ || !img) return true;
  if (img->picture != loaded_) Load(false);
  if (!readable_) return true;

  const Rect r = engine().Get<UISystem>().ScreenRect(gameObject());
  if (!(r.w > 0 && r.h > 0)) return false;  // nothing of it is on screen to hit
  const UIRect* rect = gameObject().GetComponent<UIRect>();
  const Vec2 pivot = rect ? rect->pivot : Vec2{0.5f, 0.5f};
  const float uiScale = engine().Get<UISystem>().Scale();
  // Local units of the rectangle; without a UIRect only the ratio of point to size matters.
  const Vec2 size = rect ? rect->size : Vec2{r.w / uiScale, r.h / uiScale};
  if (!(size.x > 0 && size.y > 0)) return false;
  const Vec2 mirror = ScaleInCanvas(gameObject());
  const double px = mirror.x >= 0 ? r.x + pivot.x * r.w : r.x + (1 - pivot.x) * r.w;
  const double py = mirror.y >= 0 ? r.y + pivot.y * r.h : r.y + (1 - pivot.y) * r.h;
  const double perUnitX = r.w / size.x, perUnitY = r.h / size.y;  // screen pixels
  const double lx = (screenPoint.x - px) / perUnitX * (mirror.x >= 0 ? 1 : -1);
  const double ly = (screenPoint.y - py) / perUnitY * (mirror.y >= 0 ? 1 : -1);

  const Rect& sprite = info_.spriteRect;
  const double u = (sprite.x + (1 + lx / size.x) * sprite.w) / info_.width;
  const double v = (sprite.y + (1 + ly / size.y) * sprite.h) / info_.height;
  if (!std::isfinite(u) || !std::isfinite(v)) return false;
  return AlphaAt(u, v) > kAlphaThreshold;
}

}  // namespace tethered
