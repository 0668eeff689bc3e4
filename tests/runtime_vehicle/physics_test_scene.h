#pragma once
// A physics test scene: an elevated road, a ground tagged "Ground" below it, and two vehicles
// side by side joined by a chain of linked bodies. Used by the vehicle tests and the physics
// benchmark; everything goes through platform/ headers.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"

namespace tethered::testscene {

inline constexpr int kVehicleLayer = 8;
inline constexpr int kLinkLayer = 9;

// Links touch the course only: not each other, not the vehicles, and wheel rays skip them.
inline void SetupLayers(Engine& engine) {
  Physics::IgnoreLayerCollision(engine, kLinkLayer, kLinkLayer);
  Physics::IgnoreLayerCollision(engine, kLinkLayer, kVehicleLayer);
}

inline GameObject& BuildGround(Engine& engine, float y = 0, float size = 4000) {
  GameObject& g = engine.CreateObject("Ground");
  g.SetTag("Ground");
  g.transform().SetPosition({0, y - 1, 0});
  g.AddComponent<BoxCollider>().size = {size, 2, size};
  return g;
}

// A straight road along +Z of `pieces` boxes, its top at `top`.
inline GameObject& BuildStraightRoad(Engine& engine, Vec3 start, float length, float width,
                                     int pieces, float top, float thickness = 1) {
  GameObject& road = engine.CreateObject("Road");
  float piece = length / pieces;
  for (int i = 0; i < pieces; ++i) {
    GameObject& p = engine.CreateObject("RoadPiece" + std::to_string(i), &road);
    p.SetTag("Road");
    p.transform().SetPosition({start.x, top - thickness / 2, start.z + piece * (i + 0.5f)});
    p.AddComponent<BoxCollider>().size = {width, thickness, piece};
  }
  return road;
}

// A flat road strip of `width` along a centre line, as one static triangle mesh.
inline GameObject& BuildRoadStrip(Engine& engine, const std::vector<Vec3>& centre, float width) {
  GameObject& road = engine.CreateObject("RoadStrip");
  road.SetTag("Road");
  auto& mesh = road.AddComponent<MeshCollider>();
  for (size_t i = 0; i < centre.size(); ++i) {
    Vec3 a = centre[i > 0 ? i - 1 : i], b = centre[i + 1 < centre.size() ? i + 1 : i];
    Vec3 dir = (b - a).Normalized();
    Vec3 side = Vec3{dir.z, 0, -dir.x}.Normalized() * (width / 2);  // to the right of travel
    mesh.vertices.push_back(centre[i] - side);
    mesh.vertices.push_back(centre[i] + side);
  }
  for (uint32_t i = 0; i + 1 < centre.size(); ++i) {
    uint32_t l0 = 2 * i, r0 = 2 * i + 1, l1 = 2 * i + 2, r1 = 2 * i + 3;
    mesh.indices.insert(mesh.indices.end(), {l0, l1, r0, r0, l1, r1});
  }
  return road;
}

inline std::vector<Vec3> StraightPath(Vec3 start, Vec3 dir, float length, float step = 2) {
  std::vector<Vec3> out;
  Vec3 d = dir.Normalized();
  for (float s = 0; s <= length + 1e-3f; s += step) out.push_back(start + d * s);
  return out;
}

// `in` metres along +Z, a 90 degree bend of `radius` to the right (towards +X), then `out`
// metres along +X.
inline std::vector<Vec3> BendPath(Vec3 start, float in, float radius, float out, float step = 1) {
  std::vector<Vec3> p = StraightPath(start, {0, 0, 1}, in, step);
  Vec3 centre = start + Vec3{radius, 0, in};
  int n = static_cast<int>(std::ceil(radius * 1.5707963f / step));
  for (int i = 1; i <= n; ++i) {
    float a = 1.5707963f * i / n;
    p.push_back(centre + Vec3{-radius * std::cos(a), 0, radius * std::sin(a)});
  }
  Vec3 exit = p.back();
  for (float s = step; s <= out + 1e-3f; s += step) p.push_back(exit + Vec3{s, 0, 0});
  return p;
}

// How far the wheels put a vehicle's origin above the road at rest.
inline float RideHeight(const VehicleDesign& design) {
  return -design.wheelHeight + design.wheelRadius + 0.02f;
}

inline VehicleController& BuildVehicle(Engine& engine, const std::string& name, Vec3 position,
                                       const VehicleDesign& design = VehicleDesign::Default()) {
  GameObject& car = engine.CreateObject(name);
  car.SetLayer(kVehicleLayer);
  car.SetTag("Player");
  car.transform().SetPosition(position);
  return SetupVehicleBody(car, design);
}

struct ChainOptions {
  int links = 12;
  float linkMass = 10;
  float linkRadius = 0.06f;
  float slack = 0.05f;      // share of extra length over the gap
  float breakForce = 7200;  // newtons: 120 N*s in one 1/60 s step
};

struct Chain {
  GameObject* root = nullptr;
  std::vector<GameObject*> links;
  std::vector<Joint*> joints;  // links[i] holds joints[i]; the last one sits on `right`
};

// The rotation that turns +X onto `dir`.
inline Quat FromXTo(Vec3 dir) {
  Vec3 x{1, 0, 0};
  Vec3 d = dir.Normalized();
  Vec3 axis = x.Cross(d);
  float c = std::clamp(x.Dot(d), -1.0f, 1.0f);
  if (axis.Length() < 1e-6f) return c > 0 ? Quat{} : Quat::AngleAxis(180, {0, 1, 0});
  return Quat::AngleAxis(std::acos(c) * kRadToDeg, axis);
}

// A chain hanging in a shallow V from `a` (on `left`) to `b` (on `right`). Each link holds the
// joint to the one before it (the first to `left`); `right` holds the joint to the last link.
inline Chain BuildChain(Engine& engine, Rigidbody& left, Vec3 a, Rigidbody& right, Vec3 b,
                        const ChainOptions& o = {}) {
  Chain chain;
  chain.root = &engine.CreateObject("Chain");
  float gap = (b - a).Length();
  float length = gap * (1 + o.slack);
  float link = length / o.links;
  float half = length / 2, span = gap / 2;
  float sag = std::sqrt(std::max(half * half - span * span, 0.0f));
  Vec3 mid = (a + b) * 0.5f - Vec3{0, sag, 0};
  auto along = [&](float s) {  // the point s metres along the V from a
    return s <= half ? Vec3::Lerp(a, mid, s / half) : Vec3::Lerp(mid, b, (s - half) / half);
  };
  Rigidbody* previous = &left;
  for (int i = 0; i < o.links; ++i) {
    Vec3 p0 = along(link * i), p1 = along(link * (i + 1));
    Vec3 dir = (p1 - p0).Normalized();
    GameObject& l = engine.CreateObject("Link" + std::to_string(i), chain.root);
    l.SetLayer(kLinkLayer);
    l.SetTag("Link");
    l.transform().SetPosition((p0 + p1) * 0.5f);
    l.transform().SetRotation(FromXTo(dir));
    auto& rb = l.AddComponent<Rigidbody>();
    rb.SetMass(o.linkMass);
    auto& cap = l.AddComponent<CapsuleCollider>();
    cap.direction = 0;
    cap.radius = o.linkRadius;
    cap.height = link;
    auto& j = l.AddComponent<Joint>();
    j.connectedBody = previous->refAs<Rigidbody>();
    j.anchor = {-link / 2, 0, 0};
    j.breakForce = o.breakForce;
    chain.links.push_back(&l);
    chain.joints.push_back(&j);
    previous = &rb;
  }
  auto& last = right.gameObject().AddComponent<Joint>();
  last.connectedBody = previous->refAs<Rigidbody>();
  last.anchor = right.transform().InverseTransformPoint(b);
  last.axis = right.transform().Rotation().Inverse().Rotate((b - a).Normalized());
  last.breakForce = o.breakForce;
  chain.joints.push_back(&last);
  return chain;
}

enum class Driver { None, Player, Computer };

struct SceneOptions {
  float roadLength = 600;
  float roadWidth = 12;
  float roadTop = 10;
  int roadPieces = 1;
  float carGap = 5;  // centre to centre
  float startZ = 20;
  bool chain = true;
  ChainOptions chainOptions;
  Driver left = Driver::None;
  Driver right = Driver::None;
  float aiSpeed = 30;
  VehicleDesign leftDesign = VehicleDesign::Default();
  VehicleDesign rightDesign = VehicleDesign::Default();
};

struct PhysicsTestScene {
  GameObject* ground = nullptr;
  GameObject* road = nullptr;
  VehicleController* left = nullptr;
  VehicleController* right = nullptr;
  Chain chain;
};

inline PhysicsTestScene BuildPhysicsTestScene(Engine& engine, const SceneOptions& o = {}) {
  SetupLayers(engine);
  PhysicsTestScene s;
  s.ground = &BuildGround(engine);
  s.road =
      &BuildStraightRoad(engine, {0, 0, 0}, o.roadLength, o.roadWidth, o.roadPieces, o.roadTop);
  float xl = -o.carGap / 2, xr = o.carGap / 2;
  s.left = &BuildVehicle(engine, "LeftCar", {xl, o.roadTop + RideHeight(o.leftDesign), o.startZ},
                         o.leftDesign);
  s.right = &BuildVehicle(engine, "RightCar", {xr, o.roadTop + RideHeight(o.rightDesign), o.startZ},
                          o.rightDesign);
  auto drive = [&](VehicleController& car, Driver d, float x) {
    if (d != Driver::Computer) return;
    auto& ai = car.gameObject().AddComponent<AIDriver>();
    ai.maxSpeed = o.aiSpeed;
    ai.SetPath(StraightPath({x, o.roadTop, 0}, {0, 0, 1}, o.roadLength));
  };
  drive(*s.left, o.left, xl);
  drive(*s.right, o.right, xr);
  if (o.chain) {
    auto* lb = s.left->gameObject().GetComponent<Rigidbody>();
    auto* rb = s.right->gameObject().GetComponent<Rigidbody>();
    float y = o.roadTop + RideHeight(o.leftDesign);  // mid-side of the bodies, clear of the road
    Vec3 a{xl + o.leftDesign.size.x / 2, y, o.startZ};
    Vec3 b{xr - o.rightDesign.size.x / 2, y, o.startZ};
    s.chain = BuildChain(engine, *lb, a, *rb, b, o.chainOptions);
  }
  return s;
}

// Links whose joint is still there, as the game's chain check counts them.
inline int LinksHolding(const Chain& c) {
  int n = 0;
  for (GameObject* l : c.links)
    if (l->GetComponent<Joint>()) ++n;
  return n;
}

}  // namespace tethered::testscene
