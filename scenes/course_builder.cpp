#include "scenes/course_builder.h"
#include "scenes/materials.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/physics.h"
#include "platform/render.h"
#include "scenes/course_trace.h"

namespace tethered::scenes {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeckThickness = 1.2f;
constexpr float kCentreLineStep = 2;     // metres between centre-line points
constexpr float kGroundMargin = 450;     // metres of ground beyond the course on every side
constexpr float kSceneryClearance = 30;  // scenery keeps this far from the centre line
constexpr float kSceneryTile = 100;      // metres of ground per scenery mesh
// The road's edges, painted and posted so the drop beside them shows; drawn only, so nothing
// there holds a vehicle back from going over.
constexpr float kKerbWidth = 0.6f;
constexpr float kKerbStep = 2;      // metres of each red or white block
constexpr float kKerbLift = 0.03f;  // above the surface, clear of its depth
constexpr float kPostSpacing = 10;
constexpr float kPostHeight = 0.8f;
constexpr float kPostSize = 0.14f;
constexpr float kFasciaDepth = 0.3f;  // the light band along the top of the deck's sides
constexpr Color kKerbRed{0.86f, 0.12f, 0.1f, 1};
constexpr Color kKerbWhite{0.96f, 0.96f, 0.96f, 1};
constexpr Color kFascia{1.15f, 1.15f, 1.12f, 1};  // brighter than the concrete it is painted on
constexpr Color kDeckSide{0.5f, 0.5f, 0.54f, 1};  // the face under it, in its own shade

RoadFrame FrameOf(const CourseStation& s) {
  RoadFrame f;
  f.centre = s.pos;
  const Vec3 flat{std::sin(s.heading), 0, std::cos(s.heading)};
  f.forward = (flat + Vec3{0, s.slope, 0}).Normalized();
  const Vec3 right0{std::cos(s.heading), 0, -std::sin(s.heading)};
  const Vec3 y{0, 1, 0};
  const Vec3 up0 = (y - f.forward * y.Dot(f.forward)).Normalized();
  f.right = right0 * std::cos(s.bank) - up0 * std::sin(s.bank);
  f.up = up0 * std::cos(s.bank) + right0 * std::sin(s.bank);
  f.width = s.width;
  f.distance = s.distance;
  return f;
}

RoadFrame ToWorld(const Transform& tr, RoadFrame f) {
  const Quat q = tr.Rotation();
  f.centre = tr.TransformPoint(f.centre);
  f.forward = q.Rotate(f.forward);
  f.right = q.Rotate(f.right);
  f.up = q.Rotate(f.up);
  return f;
}

Vertex V(Vec3 p, Vec3 n, Vec2 uv, Color c = {}) {
  Vertex v;
  v.position = p;
  v.normal = n;
  v.uv = uv;
  v.color = c;
  return v;
}

// The driving surface of one piece: its render mesh (road texture, v along in road widths) and
// the same surface as a static collider; the slab's sides and underside are drawn apart.
GameObject& BuildPiece(Engine& e, GameObject& parent, const std::string& name,
                       const std::vector<CourseStation>& st, float roadWidth, bool capStart,
                       bool capEnd) {
  GameObject& piece = e.CreateObject(name, &parent);
  piece.SetTag("Road");
  auto surface = std::make_shared<Mesh>();
  auto deck = std::make_shared<Mesh>();
  auto& collider = piece.AddComponent<MeshCollider>();
  std::vector<RoadFrame> f;
  for (const CourseStation& s : st) f.push_back(FrameOf(s));
  for (size_t i = 0; i < f.size(); ++i) {
    const float hw = f[i].width / 2;
    collider.vertices.push_back(f[i].centre - f[i].right * hw);
    collider.vertices.push_back(f[i].centre + f[i].right * hw);
  }
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    const RoadFrame& a = f[i];
    const RoadFrame& b = f[i + 1];
    const float ha = a.width / 2, hb = b.width / 2;
    const Vec3 aL = a.centre - a.right * ha, aR = a.centre + a.right * ha;
    const Vec3 bL = b.centre - b.right * hb, bR = b.centre + b.right * hb;
    const float va = a.distance / roadWidth, vb = b.distance / roadWidth;
    surface->AddTriangle(V(aL, a.up, {0, va}), V(aR, a.up, {1, va}), V(bR, b.up, {1, vb}));
    surface->AddTriangle(V(aL, a.up, {0, va}), V(bR, b.up, {1, vb}), V(bL, b.up, {0, vb}));
    const auto k = static_cast<uint32_t>(2 * i);
    collider.indices.insert(collider.indices.end(), {k, k + 2, k + 1, k + 1, k + 2, k + 3});

    const Vec3 aLd = aL - a.up * kDeckThickness, aRd = aR - a.up * kDeckThickness;
    const Vec3 bLd = bL - b.up * kDeckThickness, bRd = bR - b.up * kDeckThickness;
    const float ua = a.distance / 4, ub = b.distance / 4;
    deck->AddTriangle(V(aLd, -a.up, {0, ua}), V(aRd, -a.up, {1, ua}), V(bRd, -b.up, {1, ub}));
    deck->AddTriangle(V(aLd, -a.up, {0, ua}), V(bRd, -b.up, {1, ub}), V(bLd, -b.up, {0, ub}));
    // Each side: a light band under the edge over a darker face, so the slab's depth and the
    // drop below it show from the road.
    const float th = kDeckThickness / 4, tf = kFasciaDepth / 4;
    for (float side : {-1.0f, 1.0f}) {
      const Vec3 na = a.right * side, nb = b.right * side;
      const Vec3 at = side < 0 ? aL : aR, ad = side < 0 ? aLd : aRd;
      const Vec3 bt = side < 0 ? bL : bR, bd = side < 0 ? bLd : bRd;
      const Vec3 am = at - a.up * kFasciaDepth, bm = bt - b.up * kFasciaDepth;
      deck->AddTriangle(V(at, na, {ua, th}, kFascia), V(am, na, {ua, th - tf}, kFascia),
                        V(bm, nb, {ub, th - tf}, kFascia));
      deck->AddTriangle(V(at, na, {ua, th}, kFascia), V(bm, nb, {ub, th - tf}, kFascia),
                        V(bt, nb, {ub, th}, kFascia));
      deck->AddTriangle(V(am, na, {ua, th - tf}, kDeckSide), V(ad, na, {ua, 0}, kDeckSide),
                        V(bd, nb, {ub, 0}, kDeckSide));
      deck->AddTriangle(V(am, na, {ua, th - tf}, kDeckSide), V(bd, nb, {ub, 0}, kDeckSide),
                        V(bm, nb, {ub, th - tf}, kDeckSide));
    }
  }
  auto cap = [&](const RoadFrame& c, Vec3 n) {
    const float h = c.width / 2;
    const Vec3 l = c.centre - c.right * h, r = c.centre + c.right * h;
    deck->AddQuad(l, r, r - c.up * kDeckThickness, l - c.up * kDeckThickness, n);
  };
  if (capStart) cap(f.front(), -f.front().forward);
  if (capEnd) cap(f.back(), f.back().forward);
  surface->Changed();
  deck->Changed();
  piece.AddComponent<MeshRenderer>(surface, Mat({1, 1, 1, 1}, "road"));
  GameObject& slab = e.CreateObject("Deck", &piece);
  slab.AddComponent<MeshRenderer>(deck, Mat({0.78f, 0.78f, 0.8f, 1}, "concrete"));
  return piece;
}

// A ring in the local XY plane, its hole along Z.
std::shared_ptr<Mesh> Ring(float radius, float tube, Color c) {
  auto m = std::make_shared<Mesh>();
  constexpr int kAround = 36, kTube = 8;
  auto point = [&](int i, int j, Vec3* normal) {
    const float a = 2 * kPi * static_cast<float>(i) / kAround;
    const float b = 2 * kPi * static_cast<float>(j) / kTube;
    const Vec3 dir{std::cos(a), std::sin(a), 0};
    *normal = dir * std::cos(b) + Vec3{0, 0, std::sin(b)};
    return dir * radius + *normal * tube;
  };
  for (int i = 0; i < kAround; ++i)
    for (int j = 0; j < kTube; ++j) {
      Vec3 n00, n10, n11, n01;
      const Vec3 p00 = point(i, j, &n00), p10 = point(i + 1, j, &n10);
      const Vec3 p11 = point(i + 1, j + 1, &n11), p01 = point(i, j + 1, &n01);
      m->AddTriangle(V(p00, n00, {0, 0}, c), V(p10, n10, {1, 0}, c), V(p11, n11, {1, 1}, c));
      m->AddTriangle(V(p00, n00, {0, 0}, c), V(p11, n11, {1, 1}, c), V(p01, n01, {0, 1}, c));
    }
  m->Changed();
  return m;
}

// A cone standing on y = 0 (pines, peaks).
std::shared_ptr<Mesh> Cone(float radius, float height, int segments = 12) {
  auto m = std::make_shared<Mesh>();
  const Vec3 apex{0, height, 0};
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const Vec3 p0{radius * std::sin(a0), 0, radius * std::cos(a0)};
    const Vec3 p1{radius * std::sin(a1), 0, radius * std::cos(a1)};
    auto slant = [&](float a) {
      return Vec3{height * std::sin(a), radius, height * std::cos(a)}.Normalized();
    };
    const float am = (a0 + a1) / 2;
    m->AddTriangle(V(p0, slant(a0), {0, 0}), V(p1, slant(a1), {1, 0}),
                   V(apex, slant(am), {0.5f, 1}));
  }
  m->Changed();
  return m;
}

// A small deterministic generator: the same level always gets the same scenery.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 1) {}
  float Next() {  // 0..1
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_ % 1000000u) / 1000000.0f;
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  uint32_t s_;
};

struct Bounds {
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  void Add(Vec3 p) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
};

// Meshes merged per square of ground: one mesh over the whole level would be drawn whole by
// every camera that sees any of it, the map's too.
class GroundTiles {
 public:
  Mesh& At(Vec3 p) {
    auto& m = tiles_[{static_cast<int>(std::floor(p.x / kSceneryTile)),
                      static_cast<int>(std::floor(p.z / kSceneryTile))}];
    if (!m) m = std::make_shared<Mesh>();
    return *m;
  }
  // One object named `name` under `parent`, holding a `tileName` child per square; none when
  // nothing was added.
  void Place(Engine& e, GameObject& parent, const char* name, const char* tileName) {
    if (tiles_.empty()) return;
    GameObject& group = e.CreateObject(name, &parent);
    for (auto& [cell, mesh] : tiles_) {
      // Appends grow the arrays by doubling; the slack would stay for the whole level.
      mesh->vertices.shrink_to_fit();
      mesh->indices.shrink_to_fit();
      GameObject& tile = e.CreateObject(tileName, &group);
      auto& r = tile.AddComponent<MeshRenderer>(mesh, Mat({1, 1, 1, 1}));
      r.castShadows = false;
    }
  }

 private:
  std::map<std::pair<int, int>, std::shared_ptr<Mesh>> tiles_;
};

// A few dozen shapes kept clear of the road, merged into one mesh per square of ground: one mesh
// over the whole level would be drawn whole by every camera that sees any of it, the map's too.
void BuildScenery(Engine& e, GameObject& parent, const LevelFile& level, const Theme& theme,
                  const std::vector<Vec3>& centre, const Bounds& b) {
  GroundTiles tiles;
  auto at = [&](Vec3 p) -> Mesh& { return tiles.At(p); };
  Rng rng(static_cast<uint32_t>(level.level) * 7919u + 17u);
  const float x0 = b.minX - 200, x1 = b.maxX + 200, z0 = b.minZ - 200, z1 = b.maxZ + 200;
  auto clear = [&](Vec3 p, float reach) {
    for (const Vec3& c : centre) {
      const float dx = c.x - p.x, dz = c.z - p.z;
      if (dx * dx + dz * dz < (kSceneryClearance + reach) * (kSceneryClearance + reach))
        return false;
    }
    return true;
  };
  // Places up to `count` items of `reach` metres, each by `put`.
  auto scatter = [&](int count, float reach, auto put) {
    for (int placed = 0, tries = 0; placed < count && tries < count * 20; ++tries) {
      Vec3 p{rng.Range(x0, x1), 0, rng.Range(z0, z1)};
      if (!clear(p, reach)) continue;
      put(p);
      ++placed;
    }
  };
  auto box = Mesh::Box({1, 1, 1});
  auto sphere = Mesh::Sphere(1, 14);
  auto trunk = Mesh::Cylinder(1, 1, 8);
  auto cone = Cone(1, 1);
  const Quat upright = Quat::AngleAxis(90, {0, 0, 1});  // the cylinder's axis turned to +Y
  auto tree = [&](Vec3 p) {
    const float s = rng.Range(0.8f, 1.4f);
    at(p).Append(*trunk, p + Vec3{0, 2 * s, 0}, upright, Vec3{4 * s, 0.45f * s, 0.45f * s},
                 {0.45f, 0.3f, 0.18f, 1});
    at(p).Append(*sphere, p + Vec3{0, 6 * s, 0}, {}, Vec3{3.2f, 3, 3.2f} * s,
                 {0.2f + rng.Range(0, 0.1f), 0.5f + rng.Range(0, 0.12f), 0.2f, 1});
  };
  auto pine = [&](Vec3 p) {
    const float s = rng.Range(0.8f, 1.5f);
    at(p).Append(*trunk, p + Vec3{0, 1.5f * s, 0}, upright, Vec3{3 * s, 0.4f * s, 0.4f * s},
                 {0.4f, 0.28f, 0.16f, 1});
    at(p).Append(*cone, p + Vec3{0, 2 * s, 0}, {}, Vec3{2.6f, 9, 2.6f} * s,
                 {0.14f, 0.36f + rng.Range(0, 0.08f), 0.2f, 1});
  };
  auto hill = [&](Vec3 p, Color c) {
    const float r = rng.Range(40, 80);
    at(p).Append(*sphere, p + Vec3{0, -r * 0.55f, 0}, {}, Vec3{r, r * 0.8f, r * 1.2f}, c);
  };
  auto peak = [&](Vec3 p) {
    const float r = rng.Range(70, 130), h = rng.Range(60, 140);
    at(p).Append(*cone, p + Vec3{0, -2, 0}, {}, Vec3{r, h, r}, {0.5f, 0.48f, 0.44f, 1});
    at(p).Append(*cone, p + Vec3{0, h * 0.72f - 2, 0}, {}, Vec3{r * 0.28f, h * 0.28f, r * 0.28f},
                 {0.95f, 0.96f, 1, 1});
  };
  auto rock = [&](Vec3 p) {
    const float s = rng.Range(2, 7);
    at(p).Append(*box, p + Vec3{0, s * 0.3f, 0},
                 Quat::Euler({rng.Range(-20, 20), rng.Range(0, 360), rng.Range(-20, 20)}),
                 Vec3{s * 1.3f, s, s * 1.1f}, {0.6f, 0.42f, 0.3f, 1});
  };
  auto building = [&](Vec3 p) {
    const float w = rng.Range(12, 26), d = rng.Range(12, 26), h = rng.Range(14, 70);
    const float g = rng.Range(0.55f, 0.9f);
    at(p).Append(*box, p + Vec3{0, h / 2, 0}, Quat::AngleAxis(rng.Range(0, 90), {0, 1, 0}),
                 Vec3{w, h, d}, {g, g * rng.Range(0.92f, 1.0f), g * rng.Range(0.9f, 1.05f), 1});
  };
  for (const SceneryScatter& s : theme.scenery) {
    switch (s.shape) {
      case SceneryShape::Hill:
        scatter(s.count, s.reach, [&](Vec3 p) { hill(p, s.color); });
        break;
      case SceneryShape::Tree:
        scatter(s.count, s.reach, tree);
        break;
      case SceneryShape::Peak:
        scatter(s.count, s.reach, peak);
        break;
      case SceneryShape::Pine:
        scatter(s.count, s.reach, pine);
        break;
      case SceneryShape::Rock:
        scatter(s.count, s.reach, rock);
        break;
      case SceneryShape::Building:
        scatter(s.count, s.reach, building);
        break;
    }
  }
  tiles.Place(e, parent, "Scenery", "SceneryTile");
}

// Quaternion of the rotation whose columns are the three axes.
Quat FromAxes(Vec3 x, Vec3 y, Vec3 z) {
  const float m00 = x.x, m10 = x.y, m20 = x.z;
  const float m01 = y.x, m11 = y.y, m21 = y.z;
  const float m02 = z.x, m12 = z.y, m22 = z.z;
  Quat q;
  const float trace = m00 + m11 + m22;
  if (trace > 0) {
    const float s = std::sqrt(trace + 1) * 2;
    q = {s / 4, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1 + m00 - m11 - m22) * 2;
    q = {(m21 - m12) / s, s / 4, (m01 + m10) / s, (m02 + m20) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1 + m11 - m00 - m22) * 2;
    q = {(m02 - m20) / s, (m01 + m10) / s, s / 4, (m12 + m21) / s};
  } else {
    const float s = std::sqrt(1 + m22 - m00 - m11) * 2;
    q = {(m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, s / 4};
  }
  return q.Normalized();
}

void BuildFinishGate(Engine& e, GameObject& finish, float width) {
  GameObject& gate = e.CreateObject("FinishGate", &finish);
  auto posts = std::make_shared<Mesh>();
  auto box = Mesh::Box({1, 1, 1});
  const float x = width / 2 + 0.6f;
  for (float side : {-1.0f, 1.0f})
    posts->Append(*box, {side * x, 2.4f, 0}, {}, {0.6f, 7.2f, 0.6f}, {0.92f, 0.92f, 0.95f, 1});
  gate.AddComponent<MeshRenderer>(posts, Mat({1, 1, 1, 1}));
  GameObject& banner = e.CreateObject("Banner", &gate);
  banner.transform().SetLocalPosition({0, 5.2f, 0});
  // Checks of about 0.7 m: the texture holds eight across.
  auto& r = banner.AddComponent<MeshRenderer>(Mesh::Box({2 * x + 0.6f, 2.1f, 0.3f}, {}, 1),
                                              Mat({1, 1, 1, 1}, "checker", {0.18f, 0.18f}));
  r.material.emission = {0.2f, 0.2f, 0.2f, 1};
  // The line on the road, drawn only: wheel rays keep meeting the road itself.
  GameObject& line = e.CreateObject("FinishLine", &gate);
  line.transform().SetLocalPosition({0, 0.03f, 0});
  auto& paint = line.AddComponent<MeshRenderer>(Mesh::Plane({width, 2.8f}, {width / 5.6f, 0.5f}),
                                                Mat({1, 1, 1, 1}, "checker"));
  paint.castShadows = false;
}

RoadFrame Interpolate(const std::vector<RoadFrame>& frames, float distance) {
  if (frames.empty()) return {};
  if (distance <= frames.front().distance) return frames.front();
  if (distance >= frames.back().distance) return frames.back();
  auto it = std::lower_bound(frames.begin(), frames.end(), distance,
                             [](const RoadFrame& f, float d) { return f.distance < d; });
  const RoadFrame& b = *it;
  const RoadFrame& a = *(it - 1);
  const float span = b.distance - a.distance;
  const float t = span > 1e-6f ? (distance - a.distance) / span : 0;
  RoadFrame f;
  f.centre = Vec3::Lerp(a.centre, b.centre, t);
  f.forward = Vec3::Lerp(a.forward, b.forward, t).Normalized();
  Vec3 up = Vec3::Lerp(a.up, b.up, t);
  f.up = (up - f.forward * up.Dot(f.forward)).Normalized();
  f.right = f.up.Cross(f.forward).Normalized();
  f.width = a.width + (b.width - a.width) * t;
  f.distance = distance;
  return f;
}

// Red and white kerbs along both edges of the road and short posts at its lip, merged into one
// mesh per square of ground as the scenery is. No colliders: going over the edge stays a fall.
void BuildRoadEdges(Engine& e, GameObject& parent, const std::vector<RoadFrame>& frames,
                    float endDistance) {
  GroundTiles tiles;
  auto at = [&](Vec3 p) -> Mesh& { return tiles.At(p); };
  const int blocks = static_cast<int>(std::ceil(endDistance / kKerbStep));
  for (int i = 0; i < blocks; ++i) {
    const RoadFrame a = Interpolate(frames, static_cast<float>(i) * kKerbStep);
    const RoadFrame b =
        Interpolate(frames, std::min(endDistance, static_cast<float>(i + 1) * kKerbStep));
    const Color c = i % 2 == 0 ? kKerbRed : kKerbWhite;
    for (float side : {-1.0f, 1.0f}) {
      const Vec3 aOut = a.Lane(side * a.width / 2) + a.up * kKerbLift;
      const Vec3 aIn = a.Lane(side * (a.width / 2 - kKerbWidth)) + a.up * kKerbLift;
      const Vec3 bOut = b.Lane(side * b.width / 2) + b.up * kKerbLift;
      const Vec3 bIn = b.Lane(side * (b.width / 2 - kKerbWidth)) + b.up * kKerbLift;
      Mesh& m = at((aOut + bOut) * 0.5f);
      m.AddTriangle(V(aIn, a.up, {0, 0}, c), V(aOut, a.up, {1, 0}, c), V(bOut, b.up, {1, 1}, c));
      m.AddTriangle(V(aIn, a.up, {0, 0}, c), V(bOut, b.up, {1, 1}, c), V(bIn, b.up, {0, 1}, c));
    }
  }
  auto box = Mesh::Box({1, 1, 1});
  for (float d = kPostSpacing / 2; d < endDistance; d += kPostSpacing) {
    const RoadFrame f = Interpolate(frames, d);
    const Quat q = f.Rotation();
    for (float side : {-1.0f, 1.0f}) {
      const Vec3 foot = f.Lane(side * (f.width / 2 - kPostSize));
      Mesh& m = at(foot);
      const float white = kPostHeight * 0.7f, red = kPostHeight - white;
      m.Append(*box, foot + f.up * (white / 2), q, {kPostSize, white, kPostSize}, kKerbWhite);
      m.Append(*box, foot + f.up * (white + red / 2), q, {kPostSize, red, kPostSize}, kKerbRed);
    }
  }
  tiles.Place(e, parent, "RoadEdges", "RoadEdgeTile");
}

}  // namespace

Quat RoadFrame::Rotation() const { return FromAxes(up.Cross(forward), up, forward); }

RoadFrame BuiltCourse::FrameAt(float distance) const { return Interpolate(frames, distance); }

std::vector<Vec3> BuiltCourse::LanePath(float offset) const {
  std::vector<Vec3> out;
  if (frames.empty()) return out;
  const int n = std::max(1, static_cast<int>(std::ceil(endDistance / kCentreLineStep)));
  out.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i)
    out.push_back(
        FrameAt(endDistance * static_cast<float>(i) / static_cast<float>(n)).Lane(offset));
  return out;
}

BuiltCourse BuildCourse(Engine& e, GameObject& levelObject, const LevelFile& level,
                        const Theme& theme) {
  BuiltCourse c;
  c.root = &levelObject;
  const Transform& tr = levelObject.transform();
  const CourseTrace trace = TraceCourse(level);
  c.length = trace.finish;
  c.endDistance = trace.end;

  GameObject& road = e.CreateObject("Course", &levelObject);
  Bounds bounds;
  std::vector<RoadFrame> localFrames;  // the level object's own space, for what is built in it
  for (size_t i = 0; i < trace.pieces.size(); ++i) {
    const bool runOut = i + 1 == trace.pieces.size();
    const std::vector<CourseStation>& st = trace.pieces[i];
    std::string name = runOut ? std::string("RunOut")
                              : "Piece" + std::to_string(i + 1) + "_" +
                                    std::string(PieceTypeName(level.pieces[i].type));
    BuildPiece(e, road, name, st, level.roadWidth, i == 0, runOut);
    for (size_t k = (i == 0 ? 0 : 1); k < st.size(); ++k) {
      localFrames.push_back(FrameOf(st[k]));
      c.frames.push_back(ToWorld(tr, localFrames.back()));
      bounds.Add(st[k].pos);
    }
  }
  const int n = std::max(1, static_cast<int>(std::ceil(c.endDistance / kCentreLineStep)));
  for (int i = 0; i <= n; ++i)
    c.centreLine.push_back(
        c.FrameAt(c.endDistance * static_cast<float>(i) / static_cast<float>(n)).centre);

  // A low wall closes the run-out, so a pair that rolls on after the finish stays up.
  {
    const RoadFrame end = c.FrameAt(c.endDistance);
    GameObject& wall = e.CreateObject("EndBarrier", &road);
    wall.transform().SetPosition(end.centre + end.up * 0.6f - end.forward * 0.5f);
    wall.transform().SetRotation(end.Rotation());
    wall.AddComponent<BoxCollider>().size = {end.width, 1.2f, 1};
    wall.AddComponent<MeshRenderer>(Mesh::Box({end.width, 1.2f, 1}, {}, 1),
                                    Mat({1, 0.85f, 0.2f, 1}, "chevron", {0.25f, 1}));
  }

  // Pillars from the ground up to the slab, merged into one mesh.
  {
    auto mesh = std::make_shared<Mesh>();
    auto box = Mesh::Box({1, 1, 1});
    for (float d = level.pillarSpacing / 2; d < c.endDistance; d += level.pillarSpacing) {
      const RoadFrame f = Interpolate(localFrames, d);
      const float top = f.centre.y - kDeckThickness - 0.05f;
      if (top <= 0.5f) continue;
      // Where the road passes over itself, the upper deck's pillars would pierce the lower one.
      const float reach = f.width / 2 + 3;
      const bool overRoad = std::any_of(localFrames.begin(), localFrames.end(), [&](const auto& o) {
        const float dx = o.centre.x - f.centre.x, dz = o.centre.z - f.centre.z;
        return o.centre.y < top && dx * dx + dz * dz < reach * reach;
      });
      if (overRoad) continue;
      const float heading = std::atan2(f.forward.x, f.forward.z) * kRadToDeg;
      const Quat yaw = Quat::AngleAxis(heading, {0, 1, 0});
      mesh->Append(*box, {f.centre.x, top / 2, f.centre.z}, yaw, {2.2f, top, 2.2f},
                   {0.72f, 0.72f, 0.74f, 1});
      mesh->Append(*box, {f.centre.x, top - 0.5f, f.centre.z}, yaw, {f.width * 0.6f, 1, 2.4f},
                   {0.66f, 0.66f, 0.68f, 1});
    }
    if (!mesh->vertices.empty()) {
      GameObject& pillars = e.CreateObject("Pillars", &levelObject);
      pillars.AddComponent<MeshRenderer>(mesh, Mat({1, 1, 1, 1}, "concrete", {1, 1}));
    }
  }

  // The ground: wide enough that anything falling from the course lands on it.
  {
    const float sx = bounds.maxX - bounds.minX + 2 * kGroundMargin;
    const float sz = bounds.maxZ - bounds.minZ + 2 * kGroundMargin;
    const Vec3 mid{(bounds.minX + bounds.maxX) / 2, 0, (bounds.minZ + bounds.maxZ) / 2};
    GameObject& ground = e.CreateObject("Ground", &levelObject);
    ground.SetTag("Ground");
    ground.transform().SetLocalPosition(mid + Vec3{0, -1, 0});
    ground.AddComponent<BoxCollider>().size = {sx, 2, sz};
    GameObject& surface = e.CreateObject("GroundSurface", &ground);
    surface.transform().SetLocalPosition({0, 1, 0});
    auto& r = surface.AddComponent<MeshRenderer>(Mesh::Plane({sx, sz}, {sx / 30, sz / 30}),
                                                 Mat(theme.groundColor, theme.groundTexture));
    r.castShadows = false;
    c.ground = &ground;
    c.groundHeight = tr.TransformPoint({0, 0, 0}).y;
  }

  BuildRoadEdges(e, levelObject, localFrames, c.endDistance);

  std::vector<Vec3> localCentre;
  for (const auto& piece : trace.pieces)
    for (const CourseStation& s : piece) localCentre.push_back(s.pos);
  BuildScenery(e, levelObject, level, theme, localCentre, bounds);

  // The finish: a trigger across the whole road under a gate.
  {
    const RoadFrame f = c.FrameAt(c.length);
    GameObject& finish = e.CreateObject("Finish", &levelObject);
    finish.SetTag("LC");
    finish.transform().SetPosition(f.centre);
    finish.transform().SetRotation(f.Rotation());
    auto& box = finish.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = {f.width + 2, 5, 2};
    box.center = {0, 2.5f, 0};
    BuildFinishGate(e, finish, f.width);
    c.finish = &finish;
  }

  // Save points in the player's lane; their triggers span the road.
  auto ring = Ring(1.7f, 0.2f, {1, 1, 1, 1});
  for (size_t i = 0; i < level.savePoints.size(); ++i) {
    const RoadFrame f = c.FrameAt(level.savePoints[i]);
    GameObject& sp = e.CreateObject("SavePoint" + std::to_string(i + 1), &levelObject);
    sp.SetTag("SavePoint");
    sp.transform().SetPosition(f.Lane(-kLaneOffset) + f.up * kSavePointHeight);
    sp.transform().SetRotation(f.Rotation());
    auto& box = sp.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = {f.width + 1, 4, 2};
    box.center = {kLaneOffset, 2 - kSavePointHeight, 0};
    GameObject& sprite = e.CreateObject("Sprite", &sp);
    // The ring stands over the lane with its middle about 2.2 m above the road.
    sprite.transform().SetLocalPosition({0, 2.2f - kSavePointHeight, 0});
    Material glow = Mat({0.3f, 1, 0.55f, 0.7f});
    glow.emission = {0.2f, 0.8f, 0.4f, 1};
    glow.unlit = true;
    auto& r = sprite.AddComponent<MeshRenderer>(ring, glow);
    r.castShadows = false;
    c.savePoints.push_back(&sp);
  }

  c.start = c.FrameAt(level.start);
  return c;
}

}  // namespace tethered::scenes
