// Meshes made by code. Every triangle is wound so that, seen from the side its normal points to,
// it runs counter-clockwise on screen; the renderer culls the other side.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/render.h"
#include "runtime/render/mat4.h"

namespace tethered {
namespace {

// Counting starts at 1, so the meshId of 0 in a fresh RendererEntry matches no mesh. The counter
// is atomic so that meshes made on different threads still get distinct ids.
std::atomic<uint64_t> gNextMeshId{1};

constexpr float kPi = 3.14159265358979f;

// Multiplies channel by channel, alpha included, so a tint of all ones leaves a colour as it was.
Color Tint(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Vertex V(Vec3 p, Vec3 n, Vec2 uv, Color c) { return Vertex{p, n, uv, c}; }

}  // namespace

Mesh::Mesh() : id_(gNextMeshId++) {}

// Call this after editing vertices or indices directly. The new version marks the contents as
// different from an earlier upload, and the bounds are rebuilt from nothing because moved vertices
// can shrink them.
void Mesh::Changed() {
  ++version_;
  ComputeBounds();
}

void Mesh::ComputeBounds() {
  // Forgetting the covered count makes the next call visit every vertex, including ones already
  // counted whose positions have since changed.
  covered_ = 0;
  CoverNewVertices();
}

// Only the vertices added since the bounds were last brought up to date, so building a model
// from many parts stays linear in its size.
void Mesh::CoverNewVertices() {
  if (vertices.size() < covered_) covered_ = 0;  // cut short since: start again
  // The first vertex seeds both corners. Starting from zero instead would pull the origin into the
  // box of a mesh that lies far from it.
  if (covered_ == 0) {
    if (vertices.empty()) {
      boundsMin_ = boundsMax_ = {};
      return;
    }
    boundsMin_ = boundsMax_ = vertices[0].position;
  }
  // With 100 vertices covered and 3 added, the loop visits only indices 100 to 102. The box can
  // only grow here.
  for (size_t i = covered_; i < vertices.size(); ++i) {
    const Vec3 p = vertices[i].position;
    boundsMin_ = {std::min(boundsMin_.x, p.x), std::min(boundsMin_.y, p.y),
                  std::min(boundsMin_.z, p.z)};
    boundsMax_ = {std::max(boundsMax_.x, p.x), std::max(boundsMax_.y, p.y),
                  std::max(boundsMax_.z, p.z)};
  }
  covered_ = vertices.size();
}

// Callers may pass the corners in either order, since the winding is settled from the normals. The
// three vertices are always new, so neighbouring triangles share none. The bounds follow at once,
// but the version does not change until Changed() is called.
void Mesh::AddTriangle(Vertex a, Vertex b, Vertex c) {
  const Vec3 face = (b.position - a.position).Cross(c.position - a.position);
  // The sum serves as an average direction; only its sign against the face matters, so it needs no
  // normalising.
  const Vec3 n = a.normal + b.normal + c.normal;
  // In a left-handed world a counter-clockwise triangle on screen has its geometric cross
  // product pointing away from the viewer, so the cross must oppose the intended normal.
  if (face.Dot(n) > 0) std::swap(b, c);
  // Taken before the pushes, so it is the index of the first new vertex.
  const auto base = static_cast<uint32_t>(vertices.size());
  vertices.push_back(a);
  vertices.push_back(b);
  vertices.push_back(c);
  indices.insert(indices.end(), {base, base + 1, base + 2});
  CoverNewVertices();
}

// The corners must go round the edge in order, either way, because the quad is split along the
// diagonal from a to c. All four share one normal, which gives flat shading; surfaces with a
// normal per corner use AddTriangle.
void Mesh::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Color color,
                   std::array<Vec2, 4> uvs) {
  const Vec3 face = (b - a).Cross(c - a);
  const auto base = static_cast<uint32_t>(vertices.size());
  vertices.push_back(V(a, normal, uvs[0], color));
  vertices.push_back(V(b, normal, uvs[1], color));
  vertices.push_back(V(c, normal, uvs[2], color));
  vertices.push_back(V(d, normal, uvs[3], color));
  // Same test as in AddTriangle, but here the indices are reordered and the vertices stay put, so
  // each uv remains with its corner.
  if (face.Dot(normal) > 0)
    indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  else
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  CoverNewVertices();
}

// Adds a placed copy of another mesh, keeping its shared vertices and index structure. Unlike
// AddTriangle and AddQuad it raises the version itself.
void Mesh::Append(const Mesh& part, Vec3 offset, Quat rotation, Vec3 scale, Color tint) {
  const render::Mat4 m = render::TRS(offset, rotation, scale);
  const render::Mat4 r = render::RotationMatrix(rotation);
  // Normals take the inverse scale, then the rotation, to stay perpendicular to a stretched
  // surface: doubling x halves a normal's x before it is normalised. A zero scale gives 0 here
  // instead of a division by zero.
  const Vec3 inv{scale.x != 0 ? 1 / scale.x : 0, scale.y != 0 ? 1 / scale.y : 0,
                 scale.z != 0 ? 1 / scale.z : 0};
  // An odd number of negative scales turns the part inside out. Scale (-1,1,1) has product -1 and
  // flips the winding; (-1,-1,1) has product 1 and is merely a half turn.
  const bool mirrored = scale.x * scale.y * scale.z < 0;
  const auto base = static_cast<uint32_t>(vertices.size());
  for (const auto& v : part.vertices) {
    Vertex o = v;
    o.position = m.TransformPoint(v.position);
    o.normal = r.TransformVector(v.normal.Scale(inv)).Normalized();
    o.color = Tint(v.color, tint);
    vertices.push_back(o);
  }
  // The part's indices count from its own first vertex, so base shifts them past those already
  // here. The bound on i + 2 drops an incomplete triangle at the end.
  for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
    uint32_t a = part.indices[i] + base, b = part.indices[i + 1] + base,
             c = part.indices[i + 2] + base;
    // The order comes straight from the part and skips AddTriangle's check, so a mirrored copy
    // would be culled from the outside without this swap.
    if (mirrored) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  }
  CoverNewVertices();
  ++version_;
}

// The box is centred on the origin. Each face has its own four vertices, so edges stay sharp.
std::shared_ptr<Mesh> Mesh::Box(Vec3 size, Color color, float uvPerMetre) {
  auto mesh = std::make_shared<Mesh>();
  const Vec3 h = size * 0.5f;
  auto uv = [&](float w, float hgt) -> std::array<Vec2, 4> {
    // With a positive density the texture repeats by size: a face 4 by 3 at 0.5 gets uvs up to (2,
    // 1.5). Zero or less stretches one copy over each face.
    const float u = uvPerMetre > 0 ? w * uvPerMetre : 1, v = uvPerMetre > 0 ? hgt * uvPerMetre : 1;
    return {Vec2{0, 0}, Vec2{u, 0}, Vec2{u, v}, Vec2{0, v}};
  };
  // +X, -X
  mesh->AddQuad({h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {1, 0, 0},
                color, uv(size.z, size.y));
  // On the four upright faces the corners begin at the lower left as seen from outside, so u runs
  // to the right and v runs up, and pictures are not mirrored.
  mesh->AddQuad({-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z},
                {-1, 0, 0}, color, uv(size.z, size.y));
  // +Y, -Y
  mesh->AddQuad({-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 1, 0},
                color, uv(size.x, size.z));
  mesh->AddQuad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z},
                {0, -1, 0}, color, uv(size.x, size.z));
  // +Z, -Z
  mesh->AddQuad({h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {0, 0, 1},
                color, uv(size.x, size.y));
  mesh->AddQuad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                {0, 0, -1}, color, uv(size.x, size.y));
  mesh->Changed();
  return mesh;
}

// The axis lies along x and the middle is at the origin. Each segment adds two side triangles and
// one triangle per cap.
std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float length, int segments, Color color) {
  auto mesh = std::make_shared<Mesh>();
  // Fewer than three sides would enclose no volume.
  segments = std::max(segments, 3);
  const float hx = length * 0.5f;
  for (int i = 0; i < segments; ++i) {
    // The last segment ends at a full turn with u = 1, not back at index 0, so the texture does
    // not run backwards across the seam.
    const float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
    const Vec3 n0{0, std::cos(a0), std::sin(a0)}, n1{0, std::cos(a1), std::sin(a1)};
    const Vec3 p0 = n0 * radius, p1 = n1 * radius;
    const float u0 = static_cast<float>(i) / segments, u1 = static_cast<float>(i + 1) / segments;
    // Side: smooth normals so the tyre reads as round.
    mesh->AddTriangle(V(p0 + Vec3{-hx, 0, 0}, n0, {u0, 0}, color),
                      V(p1 + Vec3{-hx, 0, 0}, n1, {u1, 0}, color),
                      V(p1 + Vec3{hx, 0, 0}, n1, {u1, 1}, color));
    mesh->AddTriangle(V(p0 + Vec3{-hx, 0, 0}, n0, {u0, 0}, color),
                      V(p1 + Vec3{hx, 0, 0}, n1, {u1, 1}, color),
                      V(p0 + Vec3{hx, 0, 0}, n0, {u0, 1}, color));
    // Caps, with uvs mapping the disc onto the texture square.
    for (float side : {-1.0f, 1.0f}) {
      // Cap vertices are separate from the side's because they need a flat normal along x, which
      // keeps the rim crisp.
      const Vec3 n{side, 0, 0};
      mesh->AddTriangle(V({side * hx, 0, 0}, n, {0.5f, 0.5f}, color),
                        V(p0 + Vec3{side * hx, 0, 0}, n,
                          {0.5f + 0.5f * std::sin(a0), 0.5f + 0.5f * std::cos(a0)}, color),
                        V(p1 + Vec3{side * hx, 0, 0}, n,
                          {0.5f + 0.5f * std::sin(a1), 0.5f + 0.5f * std::cos(a1)}, color));
    }
  }
  mesh->Changed();
  return mesh;
}

// Unlike the box, this stands on y = 0 and rises to size.y; it is centred only in x and z.
std::shared_ptr<Mesh> Mesh::Wedge(Vec3 size, Color color) {
  auto mesh = std::make_shared<Mesh>();
  const float hx = size.x * 0.5f, hz = size.z * 0.5f, h = size.y;
  // Bottom
  mesh->AddQuad({-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}, {0, -1, 0}, color);
  // Tall back face at +Z
  mesh->AddQuad({-hx, 0, hz}, {hx, 0, hz}, {hx, h, hz}, {-hx, h, hz}, {0, 0, 1}, color);
  // Slope rising toward +Z
  const Vec3 slopeN = Vec3{0, size.z, -h}.Normalized();
  mesh->AddQuad({-hx, 0, -hz}, {hx, 0, -hz}, {hx, h, hz}, {-hx, h, hz}, slopeN, color,
                {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}});
  // Sides
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 n{side, 0, 0};
    mesh->AddTriangle(V({side * hx, 0, -hz}, n, {0, 0}, color),
                      V({side * hx, 0, hz}, n, {1, 0}, color),
                      V({side * hx, h, hz}, n, {1, 1}, color));
  }
  mesh->Changed();
  return mesh;
}

std::shared_ptr<Mesh> Mesh::Plane(Vec2 size, Vec2 tiles, Color color) {
  auto mesh = std::make_shared<Mesh>();
  // The second component of size is the depth along z, since the plane lies flat at y = 0 and
  // faces up.
  const float hx = size.x * 0.5f, hz = size.y * 0.5f;
  mesh->AddQuad({-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}, {0, 1, 0}, color,
                {Vec2{0, 0}, Vec2{tiles.x, 0}, Vec2{tiles.x, tiles.y}, Vec2{0, tiles.y}});
  mesh->Changed();
  return mesh;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, Color color) {
  auto mesh = std::make_shared<Mesh>();
  segments = std::max(segments, 4);
  // Rings run from pole to pole, half a turn, so half as many as the segments keeps the patches
  // roughly square.
  const int rings = std::max(segments / 2, 2);
  // Ring 0 is the top pole and ring number rings the bottom one. Seg may equal segments, which
  // repeats the first meridian with u = 1 to close the seam.
  auto point = [&](int ring, int seg) {
    const float th = kPi * ring / rings, ph = 2 * kPi * seg / segments;
    const Vec3 n{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
    return V(n * radius, n,
             {static_cast<float>(seg) / segments, 1 - static_cast<float>(ring) / rings}, color);
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      Vertex a = point(r, s), b = point(r, s + 1), c = point(r + 1, s + 1), d = point(r + 1, s);
      // At the top pole a and b coincide, and at the bottom pole c and d do, so the triangle that
      // would have no area is left out. Eight segments give four rings and 8 * 6 = 48 triangles.
      if (r > 0) mesh->AddTriangle(a, b, c);
      if (r < rings - 1) mesh->AddTriangle(a, c, d);
    }
  mesh->Changed();
  return mesh;
}

// Extrudes an outline along x. An outline point's x becomes z in the mesh and its y stays y.
std::shared_ptr<Mesh> Mesh::Prism(const std::vector<Vec2>& outlineIn, float width, Color color) {
  auto mesh = std::make_shared<Mesh>();
  // Fewer than three points enclose no area, so the result is an empty mesh, not null.
  if (outlineIn.size() < 3) return mesh;
  // Order the outline around its centre so callers need not care about direction.
  Vec2 centre{};
  for (auto p : outlineIn) centre = centre + p;
  // The mean of the corners, not the centre of area. The sort, the outward test and the cap fans
  // all rely on this one point.
  centre = centre * (1.0f / outlineIn.size());
  std::vector<Vec2> outline = outlineIn;
  std::sort(outline.begin(), outline.end(), [&](Vec2 a, Vec2 b) {
    return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
  });
  const float hx = width * 0.5f;
  float minZ = outline[0].x, maxZ = outline[0].x, minY = outline[0].y, maxY = outline[0].y;
  for (auto p : outline) {
    minZ = std::min(minZ, p.x), maxZ = std::max(maxZ, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  // The floor keeps the uv division finite when the outline has no extent in one direction.
  const float spanZ = std::max(maxZ - minZ, 1e-3f), spanY = std::max(maxY - minY, 1e-3f);
  auto uvOf = [&](Vec2 p) { return Vec2{(p.x - minZ) / spanZ, (p.y - minY) / spanY}; };
  const size_t n = outline.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = outline[i], b = outline[(i + 1) % n];
    const Vec2 e = b - a;
    Vec3 normal = Vec3{0, -e.x, e.y}.Normalized();  // perpendicular in the (z, y) plane
    const Vec2 mid = (a + b) * 0.5f;
    // The perpendicular may point either way, so it is turned away from the centre. For the edge
    // from (1,-1) to (1,1) around the origin the normal is +z, the midpoint is at z = 1, and the
    // positive product keeps it.
    if (normal.y * (mid.y - centre.y) + normal.z * (mid.x - centre.x) < 0) normal = -normal;
    mesh->AddQuad({-hx, a.y, a.x}, {hx, a.y, a.x}, {hx, b.y, b.x}, {-hx, b.y, b.x}, normal, color);
  }
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 nrm{side, 0, 0};
    // Each cap is a fan from the centre to every edge, with the last edge wrapping to the first
    // point.
    const Vertex c = V({side * hx, centre.y, centre.x}, nrm, uvOf(centre), color);
    for (size_t i = 0; i < n; ++i) {
      const Vec2 a = outline[i], b = outline[(i + 1) % n];
      mesh->AddTriangle(c, V({side * hx, a.y, a.x}, nrm, uvOf(a), color),
                        V({side * hx, b.y, b.x}, nrm, uvOf(b), color));
    }
  }
  mesh->Changed();
  return mesh;
}

namespace {

// Centre line and cross-section of a road piece at fraction t of its length.
struct RoadFrame {
  Vec3 centre, right, up, forward;
  float bank;
};

// Length is measured along the ground plan; rise is added on top and spread evenly over t. Both
// RoadPiece and RoadPieceEndOf use this, so the reported end agrees with the mesh.
RoadFrame RoadAt(const RoadPieceShape& s, float t) {
  const float turn = s.turnAngle * kDegToRad;
  const float heading = turn * t;
  Vec3 flat;
  // A straight piece would divide by a zero turn, so the arc is replaced by its limit, a line
  // along z.
  if (std::fabs(turn) < 1e-5f) {
    flat = {0, 0, s.length * t};
  } else {
    // The radius carries the sign of the turn, so negative angles curve to -x while still moving
    // forward. Length 10 through 90 degrees has radius 6.37 and ends at x = 6.37, z = 6.37.
    const float radius = s.length / turn;
    flat = {radius * (1 - std::cos(heading)), 0, radius * std::sin(heading)};
  }
  RoadFrame f;
  f.centre = flat + Vec3{0, s.rise * t, 0};
  const Vec3 dir{std::sin(heading), 0, std::cos(heading)};
  f.forward = (dir * s.length + Vec3{0, s.rise, 0}).Normalized();
  const Vec3 right0{std::cos(heading), 0, -std::sin(heading)};
  const Vec3 y{0, 1, 0};
  // Removing the part of y that lies along forward leaves an up vector square to the slope. It is
  // banked together with right0 below, so the three axes stay perpendicular.
  const Vec3 up0 = (y - f.forward * y.Dot(f.forward)).Normalized();
  const float bankEnd = s.bankAngleEnd.value_or(s.bankAngle);
  f.bank = s.bankAngle + (bankEnd - s.bankAngle) * t;
  const float b = f.bank * kDegToRad;
  // Positive bank lifts the left edge: the right vector dips, the surface leans to the right.
  f.right = right0 * std::cos(b) - up0 * std::sin(b);
  f.up = up0 * std::cos(b) + right0 * std::sin(b);
  return f;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::RoadPiece(const RoadPieceShape& shape) {
  auto mesh = std::make_shared<Mesh>();
  RoadPieceShape s = shape;
  // The minimum sizes protect later divisions: length by its use in the direction and radius,
  // width by its use in the uvs. A negative thickness counts as zero.
  s.length = std::max(s.length, 0.01f);
  s.width = std::max(s.width, 0.01f);
  s.thickness = std::max(s.thickness, 0.0f);
  int segments = s.segments;
  if (segments <= 0) {
    const float bankChange = std::fabs(s.bankAngleEnd.value_or(s.bankAngle) - s.bankAngle);
    // One segment per started 5 degrees of turn or bank change, whichever is larger: a turn of 45
    // with a bank change of 12 gives 9. Rise alone needs no extra segments, as the slope is
    // constant.
    segments = std::max(
        1, static_cast<int>(std::ceil(std::max(std::fabs(s.turnAngle), bankChange) / 5.0f)));
  }
  const float hw = s.width * 0.5f;
  std::vector<RoadFrame> frames;
  std::vector<float> along;  // distance along the centre line, in widths
  for (int i = 0; i <= segments; ++i) {
    const float t = static_cast<float>(i) / segments;
    // One more frame than segments. Neighbouring segments read the same frame, so their edges meet
    // exactly.
    frames.push_back(RoadAt(s, t));
    along.push_back(s.length * t / s.width);
  }
  const Color white{};
  for (int i = 0; i < segments; ++i) {
    const RoadFrame& a = frames[i];
    const RoadFrame& b = frames[i + 1];
    const Vec3 aL = a.centre - a.right * hw, aR = a.centre + a.right * hw;
    const Vec3 bL = b.centre - b.right * hw, bR = b.centre + b.right * hw;
    const Vec3 aLd = aL - a.up * s.thickness, aRd = aR - a.up * s.thickness;
    const Vec3 bLd = bL - b.up * s.thickness, bRd = bR - b.up * s.thickness;
    const float va = along[i], vb = along[i + 1];
    // Surface: smooth along the piece.
    mesh->AddTriangle(V(aL, a.up, {0, va}, white), V(aR, a.up, {1, va}, white),
                      V(bR, b.up, {1, vb}, white));
    // Triangles are used here instead of AddQuad because the two ends of a segment can have
    // different normals.
    mesh->AddTriangle(V(aL, a.up, {0, va}, white), V(bR, b.up, {1, vb}, white),
                      V(bL, b.up, {0, vb}, white));
    if (s.thickness > 0) {
      // Thickness in widths, the same unit as the distance along the road, so the texture keeps
      // its scale on the side walls.
      const float th = s.thickness / s.width;
      mesh->AddTriangle(V(aLd, -a.up, {0, va}, white), V(aRd, -a.up, {1, va}, white),
                        V(bRd, -b.up, {1, vb}, white));
      mesh->AddTriangle(V(aLd, -a.up, {0, va}, white), V(bRd, -b.up, {1, vb}, white),
                        V(bLd, -b.up, {0, vb}, white));
      for (float side : {-1.0f, 1.0f}) {
        const Vec3 na = a.right * side, nb = b.right * side;
        const Vec3 at = side < 0 ? aL : aR, ad = side < 0 ? aLd : aRd;
        const Vec3 bt = side < 0 ? bL : bR, bd = side < 0 ? bLd : bRd;
        mesh->AddTriangle(V(at, na, {va, th}, white), V(ad, na, {va, 0}, white),
                          V(bd, nb, {vb, 0}, white));
        mesh->AddTriangle(V(at, na, {va, th}, white), V(bd, nb, {vb, 0}, white),
                          V(bt, nb, {vb, th}, white));
      }
    }
  }
  // With no thickness the piece is a single sheet, and end caps would have no area.
  if (s.thickness > 0) {
    for (int end = 0; end < 2; ++end) {
      const RoadFrame& f = frames[end == 0 ? 0 : segments];
      const Vec3 n = end == 0 ? -f.forward : f.forward;
      const Vec3 l = f.centre - f.right * hw, r = f.centre + f.right * hw;
      mesh->AddQuad(l, r, r - f.up * s.thickness, l - f.up * s.thickness, n, white);
    }
  }
  mesh->Changed();
  return mesh;
}

// Gives the pose at the far end without building a mesh. Only the length needs the same minimum as
// in RoadPiece, since width and thickness do not affect the centre line.
RoadPieceEnd Mesh::RoadPieceEndOf(const RoadPieceShape& shape) {
  RoadPieceShape s = shape;
  s.length = std::max(s.length, 0.01f);
  const RoadFrame f = RoadAt(s, 1);
  RoadPieceEnd e;
  e.position = f.centre;
  e.yaw = s.turnAngle;
  // Climbing gives a negative pitch: rise 3 over length 4 is about -36.9 degrees.
  e.pitch = -std::atan2(s.rise, s.length) * kRadToDeg;
  e.bank = f.bank;
  return e;
}

}  // namespace tethered
