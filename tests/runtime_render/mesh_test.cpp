// Meshes made by code: faces wound the way the renderer culls, bounds, road pieces that chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/render.h"
#include "runtime/render/render_system.h"
#include "runtime/render/vehicle_parts.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/vehicle_record.h"

namespace tethered {
namespace {

Vec3 Centre(const Mesh& m) { return (m.BoundsMin() + m.BoundsMax()) * 0.5f; }

// Counts triangles whose winding disagrees with their normals, and (for convex shapes) those
// whose normals point inward.
struct FaceCheck {
  int badWinding = 0;
  int inward = 0;
};

FaceCheck CheckFaces(const Mesh& m) {
  FaceCheck c;
  const Vec3 centre = Centre(m);
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vertex& a = m.vertices[m.indices[i]];
    const Vertex& b = m.vertices[m.indices[i + 1]];
    const Vertex& d = m.vertices[m.indices[i + 2]];
    const Vec3 cross = (b.position - a.position).Cross(d.position - a.position);
    const Vec3 n = a.normal + b.normal + d.normal;
    if (cross.Length() < 1e-9f) continue;  // degenerate slivers at poles
    // Left-handed world: a triangle facing the viewer has its cross product pointing away.
    if (cross.Dot(n) >= 0) ++c.badWinding;
    const Vec3 mid = (a.position + b.position + d.position) / 3;
    if (n.Dot(mid - centre) < -1e-4f) ++c.inward;
  }
  return c;
}

TEST(Mesh, FactoriesWindFacesOutward) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
  };
  const Case cases[] = {
      {"box", Mesh::Box({2, 1, 3})},
      {"cylinder", Mesh::Cylinder(0.4f, 0.3f, 12)},
      {"wedge", Mesh::Wedge({2, 1, 4})},
      {"sphere", Mesh::Sphere(1, 12)},
      {"prism", Mesh::Prism({{0, 0}, {2, 0}, {1.5f, 1}, {0.3f, 1}}, 1.5f)},
      {"prism reversed", Mesh::Prism({{0.3f, 1}, {1.5f, 1}, {2, 0}, {0, 0}}, 1.5f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.mesh->indices.empty());
    const FaceCheck f = CheckFaces(*c.mesh);
    EXPECT_EQ(f.badWinding, 0);
    EXPECT_EQ(f.inward, 0);
  }
}

TEST(Mesh, AppendKeepsWindingWhenMirrored) {
  Mesh m;
  m.Append(*Mesh::Box({1, 1, 1}), {3, 0, 0}, Quat::AngleAxis(30, {0, 1, 0}), {-1, 2, 1});
  EXPECT_EQ(CheckFaces(m).badWinding, 0);
  EXPECT_EQ(CheckFaces(m).inward, 0);
  EXPECT_NEAR(m.BoundsMin().y, -1, 1e-4f);
  EXPECT_NEAR(m.BoundsMax().y, 1, 1e-4f);
}

// The box that holds every vertex, worked out from scratch.
std::pair<Vec3, Vec3> ScannedBounds(const Mesh& m) {
  if (m.vertices.empty()) return {};
  Vec3 lo = m.vertices[0].position, hi = lo;
  for (const Vertex& v : m.vertices) {
    lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
    hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
  }
  return {lo, hi};
}

void ExpectBoundsHoldEveryVertex(const Mesh& m) {
  auto [lo, hi] = ScannedBounds(m);
  EXPECT_EQ(m.BoundsMin(), lo);
  EXPECT_EQ(m.BoundsMax(), hi);
}

// Bounds are kept as parts come in, not rescanned; every way of adding or changing vertices
// must leave them holding exactly the vertices there are.
TEST(Mesh, BoundsFollowEveryChange) {
  Mesh m;
  ExpectBoundsHoldEveryVertex(m);
  auto part = Mesh::Box({1, 2, 3});
  // Many parts, each a little further out in a different direction, some mirrored and turned.
  for (int i = 0; i < 400; ++i) {
    const float f = static_cast<float>(i);
    m.Append(*part, {std::sin(f) * f * 0.1f, std::cos(f * 0.7f) * f * 0.05f, -f * 0.02f},
             Quat::AngleAxis(f * 7, {0, 1, 0}), {i % 5 == 0 ? -1.0f : 1.0f, 1, 0.5f + f * 0.01f});
    if (i % 50 == 0) ExpectBoundsHoldEveryVertex(m);
  }
  ExpectBoundsHoldEveryVertex(m);
  const size_t appended = m.vertices.size();
  EXPECT_EQ(appended, 400 * part->vertices.size());

  // Triangles and quads added by hand reach past the parts.
  m.AddTriangle({{90, 0, 0}, {0, 1, 0}, {}}, {{91, 0, 0}, {0, 1, 0}, {}},
                {{90, 0, 1}, {0, 1, 0}, {}});
  m.AddQuad({0, -80, 0}, {1, -80, 0}, {1, -80, 1}, {0, -80, 1}, {0, -1, 0});
  ExpectBoundsHoldEveryVertex(m);
  EXPECT_EQ(m.BoundsMax().x, 91);
  EXPECT_EQ(m.BoundsMin().y, -80);

  // Vertices pushed on the end by hand count from the next append.
  m.vertices.push_back({{0, 0, 300}, {0, 1, 0}, {}});
  m.Append(*part);
  ExpectBoundsHoldEveryVertex(m);
  EXPECT_EQ(m.BoundsMax().z, 300);

  // Edited in place, then Changed: the far vertices are pulled in and the bounds shrink.
  for (Vertex& v : m.vertices) v.position = v.position * 0.5f;
  m.Changed();
  ExpectBoundsHoldEveryVertex(m);
  EXPECT_EQ(m.BoundsMax().z, 150);

  // Cut short, then built again: nothing of the old vertices lingers.
  m.vertices.clear();
  m.indices.clear();
  m.Append(*part, {5, 5, 5});
  ExpectBoundsHoldEveryVertex(m);
  EXPECT_EQ(m.BoundsMin(), (Vec3{4.5f, 4, 3.5f}));
  m.vertices.resize(3);
  m.indices.clear();
  m.Changed();
  ExpectBoundsHoldEveryVertex(m);
  m.vertices.clear();
  m.Changed();
  EXPECT_EQ(m.BoundsMin(), Vec3{});
  EXPECT_EQ(m.BoundsMax(), Vec3{});
}

TEST(Mesh, BoxBoundsAndIdentity) {
  auto a = Mesh::Box({2, 4, 6});
  auto b = Mesh::Box({2, 4, 6});
  EXPECT_EQ(a->BoundsMin(), (Vec3{-1, -2, -3}));
  EXPECT_EQ(a->BoundsMax(), (Vec3{1, 2, 3}));
  EXPECT_NE(a->Id(), b->Id());
  const uint64_t v = a->Version();
  a->Changed();
  EXPECT_GT(a->Version(), v);
}

TEST(RoadPiece, EndPlacementMatchesShape) {
  struct Case {
    const char* name;
    RoadPieceShape shape;
    Vec3 end;
    float yaw, pitch;
  };
  const float pi = 3.14159265f;
  RoadPieceShape straight;
  straight.length = 30;
  RoadPieceShape ramp;
  ramp.length = 10;
  ramp.rise = 2;
  RoadPieceShape bend;
  bend.length = 20 * pi / 2;  // quarter circle of radius 20
  bend.turnAngle = 90;
  const Case cases[] = {
      {"straight", straight, {0, 0, 30}, 0, 0},
      {"ramp", ramp, {0, 2, 10}, 0, -std::atan2(2.0f, 10.0f) * kRadToDeg},
      {"right bend", bend, {20, 0, 20}, 90, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RoadPieceEnd e = Mesh::RoadPieceEndOf(c.shape);
    EXPECT_NEAR(e.position.x, c.end.x, 1e-3f);
    EXPECT_NEAR(e.position.y, c.end.y, 1e-3f);
    EXPECT_NEAR(e.position.z, c.end.z, 1e-3f);
    EXPECT_NEAR(e.yaw, c.yaw, 1e-3f);
    EXPECT_NEAR(e.pitch, c.pitch, 1e-3f);
    auto mesh = Mesh::RoadPiece(c.shape);
    EXPECT_EQ(CheckFaces(*mesh).badWinding, 0);
  }
}

TEST(RoadPiece, BankLiftsTheLeftEdge) {
  RoadPieceShape s;
  s.width = 10;
  s.bankAngle = 15;
  s.thickness = 0;
  auto mesh = Mesh::RoadPiece(s);
  float leftY = -1e9f, rightY = -1e9f;
  for (const auto& v : mesh->vertices) {
    if (v.position.x < 0) leftY = std::max(leftY, v.position.y);
    if (v.position.x > 0) rightY = std::max(rightY, v.position.y);
    EXPECT_NEAR(v.normal.x, std::sin(15 * kDegToRad), 1e-4f);  // the surface leans right
  }
  EXPECT_NEAR(leftY, 5 * std::sin(15 * kDegToRad), 1e-3f);
  EXPECT_NEAR(rightY, -5 * std::sin(15 * kDegToRad), 1e-3f);
}

TEST(Material, MainTextureOffsetByItsSlotNames) {
  Material m;
  m.SetTextureOffset("_MainTex", {0.25f, 0});
  EXPECT_EQ(m.textureOffset, (Vec2{0.25f, 0}));
  m.SetTextureOffset("_BumpMap", {9, 9});  // not drawn: ignored
  EXPECT_EQ(m.GetTextureOffset("_MainTex"), (Vec2{0.25f, 0}));
  EXPECT_EQ(m.GetTextureOffset("_BumpMap"), (Vec2{}));
}

TEST(Vehicles, ThirtyCatalogueLooksDifferAndWheelsTouchTheGround) {
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  const scenes::VehicleRecord record = scenes::ReadVehicleRecord(engine.Get<Log>());
  ASSERT_EQ(record.garage.size(), 30u);
  std::vector<std::pair<Vec3, float>> seen;
  int sameAsEarlier = 0;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    const VehicleLook look = record.garage[static_cast<size_t>(i)].look;
    GameObject& holder = engine.CreateObject("Vehicle" + std::to_string(i));
    const VehicleModel m = BuildVehicleModel(holder, look);
    ASSERT_NE(m.body, nullptr);
    ASSERT_TRUE(render::BuildVehicleMeshesNow(*m.root));
    for (int w = 0; w < 4; ++w) {
      ASSERT_NE(m.wheels[w], nullptr);
      // Hubs sit one radius above the ground.
      EXPECT_NEAR(m.dimensions.wheelPositions[w].y, m.dimensions.wheelRadii[w], 1e-4f);
      EXPECT_EQ(m.wheels[w]->transform().LocalPosition().z > 0, w < 2);  // fronts ahead
    }
    EXPECT_LT(m.dimensions.wheelPositions[0].x, 0);  // left is -X
    auto* body = m.body->GetComponent<MeshRenderer>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->mesh);
    EXPECT_GT(body->mesh->indices.size(), 36u);
    const Vec3 size = m.dimensions.size;
    const float hue = look.paint.r * 3 + look.paint.g * 5 + look.paint.b * 7;
    for (auto& [s, h] : seen)
      if ((s - size).Length() < 1e-3f && std::fabs(h - hue) < 1e-3f) ++sameAsEarlier;
    seen.push_back({size, hue});
  }
  EXPECT_EQ(sameAsEarlier, 0);
  EXPECT_EQ(ParseVehicleStyle("pickup"), VehicleStyle::Pickup);
  EXPECT_EQ(ParseVehicleStyle("hovercraft"), std::nullopt);
  EXPECT_EQ(VehicleStyleName(VehicleStyle::FireTruck), "FireTruck");
}

// Models wait for a screen: shown headless they stay without meshes, unless asked; hidden ones
// wait either way, and a destroyed one is forgotten.
TEST(Vehicles, MeshesAreMadeWhenShownOnAScreen) {
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  GameObject& shown = engine.CreateObject("Shown");
  GameObject& hidden = engine.CreateObject("Hidden");
  GameObject& gone = engine.CreateObject("Gone");
  hidden.SetActive(false);
  VehicleLook pickup, bus;
  pickup.style = VehicleStyle::Pickup;
  bus.style = VehicleStyle::Bus;
  VehicleModel a = BuildVehicleModel(shown, pickup);
  VehicleModel b = BuildVehicleModel(hidden, bus);
  BuildVehicleModel(gone, VehicleLook{});
  // Objects and measures at once.
  ASSERT_NE(a.wheels[3], nullptr);
  EXPECT_EQ(a.wheels[3]->transform().LocalPosition(),
            a.dimensions.wheelPositions[3] / a.root->transform().LocalScale().x);
  engine.RunFor(0.2);
  EXPECT_EQ(a.body->GetComponent<MeshRenderer>(), nullptr);  // nothing draws
  EXPECT_EQ(render::VehicleMeshesBuilt(engine), 0);

  render::SetBuildVehicleMeshesHeadless(engine, true);
  engine.Destroy(gone);
  engine.Step();
  ASSERT_NE(a.body->GetComponent<MeshRenderer>(), nullptr);
  EXPECT_EQ(a.wheels[0]->GetComponent<MeshRenderer>()->mesh->vertices.empty(), false);
  EXPECT_NE(a.body->FindChild("Lamps"), nullptr);
  EXPECT_EQ(b.body->GetComponent<MeshRenderer>(), nullptr);
  EXPECT_EQ(render::VehicleMeshesBuilt(engine), 1);

  hidden.SetActive(true);
  engine.Step();
  EXPECT_NE(b.body->GetComponent<MeshRenderer>(), nullptr);
  EXPECT_EQ(render::VehicleMeshesBuilt(engine), 2);
  // Made once: asking again finds nothing to make.
  EXPECT_FALSE(render::BuildVehicleMeshesNow(*b.root));
  EXPECT_EQ(b.body->GetComponents<MeshRenderer>().size(), 1u);
  EXPECT_EQ(render::VehicleMeshesBuilt(engine), 2);
}

TEST(RenderSystem, HeadlessMakesNoDrawCalls) {
  RuntimeEngine engine;
  GameObject& cam = engine.CreateObject("Camera");
  cam.AddComponent<Camera>();
  GameObject& box = engine.CreateObject("Box");
  box.AddComponent<MeshRenderer>(Mesh::Box({1, 1, 1}), Material{});
  auto* rs = engine.Find<RenderSystem>();
  ASSERT_NE(rs, nullptr);  // the components bring the system with them
  engine.RunFor(0.1);
  EXPECT_FALSE(rs->HasGraphics());
  EXPECT_EQ(rs->LastFrame().drawCalls, 0);
  EXPECT_EQ(rs->LastFrame().cameras, 0);
}

}  // namespace
}  // namespace tethered
