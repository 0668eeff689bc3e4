// Interface pictures drawn by code from distance fields: white symbols on transparency (tinted
// by the Image colour), a gold coin, and a backdrop for loading screens.
#include <algorithm>
#include <cmath>
#include <functional>

#include "runtime/render/image.h"

namespace tethered::render {
namespace {

// Side of an icon in texels. The icon is 2 units wide, so one unit is 64 texels, the scale Cover
// relies on.
constexpr int kIcon = 128;
constexpr float kPi = 3.14159265f;

struct P {
  float x, y;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
float Len(P a) { return std::sqrt(a.x * a.x + a.y * a.y); }
float Dot(P a, P b) { return a.x * b.x + a.y * b.y; }

// Signed distances in icon units (the icon spans -1..1), negative inside.
float Circle(P p, P c, float r) { return Len(p - c) - r; }
float Box(P p, P c, P half, float r = 0) {
  const P q{std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
  return Len({std::max(q.x, 0.0f), std::max(q.y, 0.0f)}) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
// A line with round ends, r being half its thickness. h is the nearest point's place along a to b,
// clamped so that points past an end measure to that end. a and b must differ, or the division is
// 0 by 0.
float Segment(P p, P a, P b, float r) {
  const P pa = p - a, ba = b - a;
  const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
  return Len({pa.x - ba.x * h, pa.y - ba.y * h}) - r;
}
// Convex polygon, points in either order.
float Polygon(P p, const std::vector<P>& v) {
  float area = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const P a = v[i], b = v[(i + 1) % v.size()];
    area += a.x * b.y - b.x * a.y;
  }
  const float turn = area >= 0 ? 1.0f : -1.0f;  // outward normals for either winding
  float d = -1e9f;
  for (size_t i = 0; i < v.size(); ++i) {
    const P a = v[i], b = v[(i + 1) % v.size()];
    const P e = b - a;
    const P n{e.y * turn, -e.x * turn};
    const float l = Len(n);
    // The largest distance to any edge line wins, which works only for convex shapes. Past a
    // corner it is less than the true distance, so growing the shape keeps its corners sharp.
    // Repeated points would give a zero-length normal.
    d = std::max(d, Dot(p - a, {n.x / l, n.y / l}));
  }
  return d;
}
float Union(float a, float b) { return std::min(a, b); }
// Removes b from a: at a point 0.2 inside a and 0.1 inside b the result is max(-0.2, 0.1) = 0.1,
// outside.
float Cut(float a, float b) { return std::max(a, -b); }

// Five-pointed star, tip up; `inner` is the notch depth as a share of the outer radius.
float Star(P p, P c, float outer, float inner) {
  // Unit normals of two mirror lines, at 36 degree angles. Together with the mirroring in x they
  // fold all five arms onto half of the top one, so only a single edge has to be measured.
  const P k1{0.809016994f, -0.587785252f}, k2{-k1.x, k1.y};
  p = p - c;
  p.x = std::fabs(p.x);
  const float d1 = 2 * std::max(Dot(k1, p), 0.0f);
  p = {p.x - d1 * k1.x, p.y - d1 * k1.y};
  const float d2 = 2 * std::max(Dot(k2, p), 0.0f);
  p = {p.x - d2 * k2.x, p.y - d2 * k2.y};
  p.x = std::fabs(p.x);
  p.y -= outer;
  // The edge from tip to notch for a star of outer radius 1. It is not scaled by the radius, which
  // is why h below runs up to `outer` and not to 1.
  const P ba{inner * -k1.y - 0, inner * k1.x - 1};
  const float h = std::clamp(Dot(p, ba) / Dot(ba, ba), 0.0f, outer);
  const float side = p.y * ba.x - p.x * ba.y;
  return Len({p.x - ba.x * h, p.y - ba.y * h}) * (side > 0 ? 1.0f : -1.0f);
}

// Turns distance into opacity over a one-texel ramp: 0.5 on the outline, 1 from half a texel
// (1/128 unit) inside, 0 from half a texel outside.
float Cover(float d) { return std::clamp(0.5f - d * (kIcon / 2.0f), 0.0f, 1.0f); }

struct Rgba {
  float r, g, b, a;
};

Image PaintIcon(const std::function<Rgba(P)>& f) {
  Image img;
  img.width = img.height = kIcon;
  img.rgba.resize(kIcon * kIcon * 4);
  for (int y = 0; y < kIcon; ++y)
    for (int x = 0; x < kIcon; ++x) {
      // Samples texel centres, from -0.992 to 0.992. Row 0 gets the lowest y, so up in icon units
      // is up in the bottom-first Image.
      const P p{(x + 0.5f) / kIcon * 2 - 1, (y + 0.5f) / kIcon * 2 - 1};
      const Rgba c = f(p);
      uint8_t* o = &img.rgba[(static_cast<size_t>(y) * kIcon + x) * 4];
      // The clamp is needed: the coin's highlight can lift red to 0.98 + 0.12 = 1.10, which would
      // not fit a byte.
      o[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
      o[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
      o[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
      o[3] = static_cast<uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255 + 0.5f);
    }
  return img;
}

// Transparent texels stay white too, so filtering across an outline brings in no dark fringe.
Image Symbol(const std::function<float(P)>& sdf) {
  return PaintIcon([&](P p) { return Rgba{1, 1, 1, Cover(sdf(p))}; });
}

float Speaker(P p) {
  // The box reaches x = -0.39 and the cone starts at -0.45; the overlap hides the join.
  return Union(Box(p, {-0.55f, 0}, {0.16f, 0.22f}, 0.04f),
               Polygon(p, {{-0.45f, -0.22f}, {-0.1f, -0.55f}, {-0.1f, 0.55f}, {-0.45f, 0.22f}}));
}

// An arc centred on the +x direction, spanning halfAngle radians to each side, with `width` as
// half its thickness. Beyond the span the distance is taken to the nearer end point, which gives
// round caps.
float Arc(P p, P c, float r, float width, float halfAngle) {
  const P q = p - c;
  const float ang = std::atan2(q.y, q.x);
  const float ring = std::fabs(Len(q) - r) - width;
  if (std::fabs(ang) <= halfAngle) return ring;
  const P end{c.x + r * std::cos(halfAngle), c.y + r * std::sin(halfAngle) * (q.y < 0 ? -1 : 1)};
  return Len(p - end) - width;
}

Image Loading() {
  Image img;
  img.width = img.height = 256;
  img.rgba.resize(256 * 256 * 4);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const float u = x / 255.0f, v = y / 255.0f;
      // A faint diagonal line wherever u * 3 + v * 1.2 has just passed a whole number, so along a
      // row they come a third of the width apart. The brightest channel reaches 0.3 + 0.25 + 0.06
      // = 0.61, so no clamp is needed below.
      const float streak = std::fmod(u * 3 + v * 1.2f, 1.0f) < 0.08f ? 0.06f : 0.0f;
      uint8_t* o = &img.rgba[(static_cast<size_t>(y) * 256 + x) * 4];
      o[0] = static_cast<uint8_t>((0.08f + 0.18f * v + streak) * 255);
      o[1] = static_cast<uint8_t>((0.12f + 0.12f * v + streak) * 255);
      o[2] = static_cast<uint8_t>((0.3f + 0.25f * v + streak) * 255);
      o[3] = 255;
    }
  return img;
}

}  // namespace

// Kept in step by hand with the names BuiltinIcon tests: a new icon needs an entry in both.
const std::vector<std::string_view>& BuiltinIconNames() {
  static const std::vector<std::string_view> names{
      "circle",   "ring",      "coin",       "star",        "lock",     "hand",
      "sound_on", "sound_off", "arrow_left", "arrow_right", "arrow_up", "arrow_down",
      "play",     "pause",     "home",       "gear",        "close",    "check",
      "video",    "steering",  "pedal",      "loading"};
  return names;
}

// Paints the picture afresh on every call, evaluating the shape at each texel, so callers should
// keep the result.
Image BuiltinIcon(std::string_view name) {
  if (name == "circle") return Symbol([](P p) { return Circle(p, {0, 0}, 0.96f); });
  if (name == "ring")
    return Symbol([](P p) { return std::fabs(Circle(p, {0, 0}, 0.82f)) - 0.12f; });
  if (name == "coin")
    return PaintIcon([](P p) {
      const float outer = Circle(p, {0, 0}, 0.95f), inner = Circle(p, {0, 0}, 0.72f);
      const float star = Star(p, {0, -0.03f}, 0.48f, 0.45f);
      Rgba c{0.98f, 0.78f, 0.16f, Cover(outer)};
      // The rim lies between radius 0.72 and 0.95. It reuses c.a so the outer edge stays smooth.
      if (inner > 0) c = {0.85f, 0.58f, 0.08f, c.a};  // rim
      const float shine = std::clamp(0.5f + 0.5f * p.y, 0.0f, 1.0f) * 0.12f;
      c.r += shine, c.g += shine;
      const float s = Cover(star);
      c.r += (0.82f - c.r) * s, c.g += (0.52f - c.g) * s, c.b += (0.05f - c.b) * s;
      return c;
    });
  if (name == "star") return Symbol([](P p) { return Star(p, {0, -0.08f}, 0.95f, 0.45f); });
  if (name == "lock")
    return Symbol([](P p) {
      const float ring = std::fabs(Circle(p, {0, 0.25f}, 0.4f)) - 0.11f;
      const float arch = std::max(ring, 0.25f - p.y);  // the upper half only
      // The legs have the ring's thickness and centre radius, and run from y = -0.07 to 0.27,
      // overlapping both the arch, cut at 0.25, and the body, whose top is at 0.10.
      const float legs =
          Union(Box(p, {-0.4f, 0.1f}, {0.11f, 0.17f}), Box(p, {0.4f, 0.1f}, {0.11f, 0.17f}));
      const float body = Box(p, {0, -0.38f}, {0.62f, 0.48f}, 0.1f);
      const float hole = Union(Circle(p, {0, -0.3f}, 0.12f), Box(p, {0, -0.5f}, {0.05f, 0.16f}));
      return Union(Union(arch, legs), Cut(body, hole));
    });
  if (name == "hand")
    return Symbol([](P p) {
      const float palm = Box(p, {0.08f, -0.42f}, {0.42f, 0.38f}, 0.2f);
      const float index = Segment(p, {-0.2f, -0.2f}, {-0.2f, 0.78f}, 0.14f);
      float fingers = 1e9f;
      // Three folded fingers 0.2 apart, each ending 0.05 lower than the one before.
      for (int i = 0; i < 3; ++i)
        fingers = Union(fingers, Segment(p, {0.06f + i * 0.2f, -0.3f},
                                         {0.06f + i * 0.2f, 0.12f - i * 0.05f}, 0.12f));
      const float thumb = Segment(p, {-0.2f, -0.55f}, {-0.62f, -0.18f}, 0.13f);
      return Union(Union(palm, index), Union(fingers, thumb));
    });
  if (name == "sound_on")
    return Symbol([](P p) {
      return Union(Speaker(p), Union(Arc(p, {-0.1f, 0}, 0.38f, 0.07f, 0.9f),
                                     Arc(p, {-0.1f, 0}, 0.7f, 0.07f, 0.9f)));
    });
  if (name == "sound_off")
    return Symbol([](P p) {
      const float x = Union(Segment(p, {0.25f, -0.3f}, {0.85f, 0.3f}, 0.08f),
                            Segment(p, {0.25f, 0.3f}, {0.85f, -0.3f}, 0.08f));
      return Union(Speaker(p), x);
    });
  if (name == "arrow_left" || name == "arrow_right" || name == "arrow_up" || name == "arrow_down") {
    const int dir = name == "arrow_right"  ? 0
                    : name == "arrow_up"   ? 1
                    : name == "arrow_left" ? 2
                                           : 3;
    return Symbol([dir](P p) {
      // A chevron pointing right, turned to the direction asked for.
      const float a = -dir * kPi / 2;
      // Turning the sample point backwards turns the picture forwards. For arrow_up, dir is 1 and
      // q becomes (p.y, -p.x), so the point (0, 0.35) lands on the chevron's tip at (0.35, 0).
      const P q{p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
      return Union(Segment(q, {-0.25f, 0.6f}, {0.35f, 0}, 0.15f),
                   Segment(q, {-0.25f, -0.6f}, {0.35f, 0}, 0.15f));
    });
  }
  if (name == "play")
    return Symbol([](P p) {
      return Polygon(p, {{-0.5f, -0.7f}, {0.75f, 0}, {-0.5f, 0.7f}}) - 0.04f;
    });
  if (name == "pause")
    return Symbol([](P p) {
      return Union(Box(p, {-0.32f, 0}, {0.17f, 0.65f}, 0.06f),
                   Box(p, {0.32f, 0}, {0.17f, 0.65f}, 0.06f));
    });
  if (name == "home")
    return Symbol([](P p) {
      const float roof = Polygon(p, {{-0.9f, 0.05f}, {0.9f, 0.05f}, {0, 0.85f}});
      const float walls = Box(p, {0, -0.38f}, {0.6f, 0.5f});  // overlaps the roof: no seam
      const float door = Box(p, {0, -0.55f}, {0.16f, 0.3f});
      return Cut(Union(roof, walls), door);
    });
  if (name == "gear")
    return Symbol([](P p) {
      float d = Circle(p, {0, 0}, 0.62f);
      for (int i = 0; i < 8; ++i) {
        const float a = i * kPi / 4;
        const P c{0.72f * std::cos(a), 0.72f * std::sin(a)};
        // Moves the point into the tooth's own frame, x pointing outwards. Each tooth spans radius
        // 0.54 to 0.90 and so overlaps the 0.62 disc.
        const P q{(p.x - c.x) * std::cos(-a) - (p.y - c.y) * std::sin(-a),
                  (p.x - c.x) * std::sin(-a) + (p.y - c.y) * std::cos(-a)};
        d = Union(d, Box(q, {0, 0}, {0.18f, 0.15f}, 0.04f));
      }
      return Cut(d, Circle(p, {0, 0}, 0.26f));
    });
  if (name == "close")
    return Symbol([](P p) {
      return Union(Segment(p, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.14f),
                   Segment(p, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.14f));
    });
  if (name == "check")
    return Symbol([](P p) {
      return Union(Segment(p, {-0.65f, 0.02f}, {-0.2f, -0.45f}, 0.14f),
                   Segment(p, {-0.2f, -0.45f}, {0.68f, 0.5f}, 0.14f));
    });
  if (name == "video")
    return Symbol([](P p) {
      return Union(Box(p, {-0.2f, 0}, {0.55f, 0.42f}, 0.12f),
                   Polygon(p, {{0.4f, 0}, {0.92f, -0.4f}, {0.92f, 0.4f}}));
    });
  if (name == "steering")
    return Symbol([](P p) {
      const float rim = std::fabs(Circle(p, {0, 0}, 0.78f)) - 0.13f;
      const float hub = Circle(p, {0, 0}, 0.2f);
      const float spokes = Union(Segment(p, {-0.75f, 0.05f}, {0.75f, 0.05f}, 0.1f),
                                 Segment(p, {0, 0}, {0, -0.75f}, 0.1f));
      return Union(Union(rim, hub), spokes);
    });
  if (name == "pedal")
    return Symbol([](P p) {
      float d = Box(p, {0, 0}, {0.5f, 0.85f}, 0.18f);
      // Four grooves, at y = -0.5, -0.17, 0.16 and 0.49, cut through to transparency.
      for (int i = 0; i < 4; ++i) d = Cut(d, Box(p, {0, -0.5f + i * 0.33f}, {0.34f, 0.05f}, 0.04f));
      return d;
    });
  if (name == "loading") return Loading();
  return {};
}

}  // namespace tethered::render
