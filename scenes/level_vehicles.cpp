/*
 * Turns vehicle looks and designs into ready game objects and hangs the chain that joins two of
 * them. A design fitted by DesignForLook feeds BodyHeight and the shared body builder, so physics,
 * model and wheels agree on where the road is. The player and computer entries place their hooks
 * with the same reach and height constants the chain is built from, and both stay inactive until
 * something switches them on. The chain is a row of jointed links between two end objects,
 * returned as plain pointers for the caller to wire up.
 */
#include "scenes/level_vehicles.h"

#include <algorithm>
#include <cmath>

#include "level/ai_manager.h"
#include "level/chain_link.h"
#include "level/player_manager.h"
#include "level/wheel_visuals.h"
#include "platform/physics.h"
#include "props/decor.h"

namespace tethered::scenes {

namespace {

// Keep this even: the chain is laid as a V, and an even count puts a link boundary exactly at its
// lowest point, so no link has to cut across the corner.
constexpr int kLinks = 12;
constexpr float kLinkMass = 10;
constexpr float kLinkRadius = 0.06f;
// Extra length as a fraction of the gap between the hooks; 0.05 over a 3 m gap makes a 3.15 m
// chain.
constexpr float kSlack = 0.05f;
constexpr float kBreakForce = 9000;  // for a 2400 kg pair; ChainLayout scales it by the mass

// The rotation that turns +X onto `dir`.
Quat FromXTo(Vec3 dir) {
  // The turn is about the axis perpendicular to both directions. That axis vanishes when they are
  // parallel, so equal directions give no turn and opposite ones a half turn about Y. The clamp
  // keeps rounding from pushing the cosine outside the range acos accepts.
  Vec3 x{1, 0, 0};
  Vec3 d = dir.Normalized();
  Vec3 axis = x.Cross(d);
  float c = std::clamp(x.Dot(d), -1.0f, 1.0f);
  if (axis.Length() < 1e-6f) return c > 0 ? Quat{} : Quat::AngleAxis(180, {0, 1, 0});
  return Quat::AngleAxis(std::acos(c) * kRadToDeg, axis.Normalized());
}

// The rotation that turns +Z onto `forward` with +Y towards `up`.
Quat Facing(Vec3 forward, Vec3 up) {
  float yaw = std::atan2(forward.x, forward.z) * kRadToDeg;
  float flat = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  // Negative because a positive turn about X tips +Z downwards: a forward of (0, 0.6, 0.8) needs
  // about -37 degrees to point uphill.
  float pitch = -std::atan2(forward.y, flat) * kRadToDeg;
  (void)up;
  return Quat::AngleAxis(yaw, {0, 1, 0}) * Quat::AngleAxis(pitch, {1, 0, 0});
}

Material Metal() {
  Material m;
  m.color = {0.72f, 0.73f, 0.76f, 1};
  m.smoothness = 0.7f;
  return m;
}

// The body: physics, model and wheels; returns the body object.
GameObject& BuildBody(Engine& e, GameObject* parent, const std::string& name,
                      const VehicleLook& look, const VehicleDesign& design) {
  GameObject& body = e.CreateObject(name, parent);
  body.SetLayer(kVehicleLayer);
  VehicleController& car = SetupVehicleBody(body, design);
  // The body's box rides high, from a little above the wheel centres to the roof, so the
  // underside clears the kinks at the foot of a drop or a ramp.
  if (auto* box = body.GetComponent<BoxCollider>()) {
    // Replaces the box's height and centre, keeping the design's width and length. With
    // wheelHeight -0.3, a body height of 0.67 and a model 1.4 tall, the box runs from -0.18 to
    // 0.73 in body space, so its bottom is 0.49 above the road. The top is forced at least 0.5
    // above the bottom for very low models.
    VehicleDimensions dims = DimensionsOf(look);
    float origin = BodyHeight(design);
    float bottom = design.wheelHeight + 0.12f;
    float top = std::max(dims.size.y - origin, bottom + 0.5f);
    box->size = {design.size.x, top - bottom, design.size.z};
    box->center = {0, (top + bottom) / 2, 0};
  }
  VehicleModel model = BuildVehicleModel(body, look, "Model");
  // Lowers the model by the body's height, so the model's own zero level lies on the road.
  model.root->transform().SetLocalPosition({0, -BodyHeight(design), 0});
  auto& wheels = body.AddComponent<WheelVisuals>();
  wheels.car = car.refAs<VehicleController>();
  for (size_t i = 0; i < 4; ++i) {
    if (model.wheels[i]) wheels.wheels[i] = model.wheels[i]->ref();
    // A wheel without a radius of its own takes the model's common one, the same fallback
    // DesignForLook uses, so visuals and physics match.
    float r = model.dimensions.wheelRadii[i];
    wheels.radii[i] = r > 0 ? r : model.dimensions.wheelRadius;
  }
  return body;
}

// The sparks where the chain tears: hidden until then, gone a second after.
GameObject& BuildChainSparks(Engine& e) {
  GameObject& sparks = e.CreateObject("ChainSparks");
  Material hot;
  hot.color = {1, 0.78f, 0.3f, 1};
  hot.emission = {1, 0.6f, 0.15f, 1};
  auto mesh = Mesh::Sphere(0.1f, 8);
  for (int i = 0; i < 14; ++i) {
    GameObject& spark = e.CreateObject("Spark", &sparks);
    spark.AddComponent<MeshRenderer>(mesh, hot).castShadows = false;
  }
  sparks.AddComponent<SparkBurst>();
  sparks.AddComponent<DestroyInSec>().sec = 1;
  sparks.SetActive(false);
  return sparks;
}

}  // namespace

float BodyHeight(const VehicleDesign& design) {
  // wheelHeight is the wheel centres' height relative to the origin, so it is usually negative:
  // -0.3 with a radius of 0.35 gives 0.67.
  return -design.wheelHeight + design.wheelRadius + 0.02f;
}

VehicleDesign DesignForLook(const VehicleLook& look, const VehicleDesign& base) {
  VehicleDesign d = base;
  VehicleDimensions dims = DimensionsOf(look);
  float rear = dims.wheelRadius;
  // The body's origin sits above the road so that the wheel centres rest at their hubs.
  float origin = rear - d.wheelHeight;
  d.wheels.clear();
  for (size_t i = 0; i < 4; ++i) {
    WheelDesign w;
    Vec3 hub = dims.wheelPositions[i];
    float r = dims.wheelRadii[i] > 0 ? dims.wheelRadii[i] : rear;
    // Hubs are measured from the road, wheel positions from the body's origin. With radius 0.35
    // and wheelHeight -0.3 the origin is at 0.65, and a hub at 0.35 lands at -0.3, which is
    // wheelHeight again.
    w.position = {hub.x, hub.y - origin, hub.z};
    w.radius = r;
    // The first two wheels are the front pair.
    w.steered = i < 2;
    w.driven = d.frontWheelDrive ? i < 2 : i >= 2;
    d.wheels.push_back(w);
  }
  d.wheelRadius = rear;
  // The collision box keeps clear of the road: from a little above the wheel centres up.
  float width = std::max(dims.size.x, 1.2f);
  float length = std::max(dims.size.z, 2.0f);
  // Centred on the origin, so its bottom must stay above the road.
  float height = std::clamp(dims.size.y - rear, 0.5f, std::max(0.5f, 2 * origin - 0.4f));
  d.size = {width, height, length};
  return d;
}

GameObject& BuildPlayerEntry(Engine& e, const std::string& name, const VehicleLook& look,
                             const VehicleDesign& design) {
  GameObject& entry = e.CreateObject(name);
  GameObject& body = BuildBody(e, &entry, "Body", look, design);
  body.SetTag("Player");
  body.AddComponent<PlayerManager>();
  // Offsets the body so that the entry's origin is the hook: placing the entry at hook height puts
  // the wheels on the road.
  body.transform().SetLocalPosition({-kHookReach, BodyHeight(design) - kHookHeight, 0});
  entry.SetActive(false);
  return entry;
}

GameObject& BuildComputerEntry(Engine& e, const std::string& name, const VehicleLook& look,
                               const VehicleDesign& design, const StartFrame& start) {
  GameObject& body = BuildBody(e, nullptr, name, look, design);
  body.SetTag("AI");
  body.AddComponent<AIDriver>();
  Vec3 hook{-kHookReach, kHookHeight - BodyHeight(design), 0};
  GameObject& holder = e.CreateObject("ChainHolder", &body);
  holder.transform().SetLocalPosition(hook);
  auto& ai = body.AddComponent<AiManager>();
  ai.chainHolder = holder.ref();
  // The reverse of the hook offset, expressed in the start's axes: added to the hook's position it
  // gives the body's origin.
  ai.chainAttachPos = start.right * kHookReach + start.up * (BodyHeight(design) - kHookHeight);
  body.SetActive(false);
  return body;
}

LevelChain BuildLevelChain(Engine& e, const StartFrame& s) {
  LevelChain c;
  Vec3 base = s.centre + s.up * kHookHeight;
  Vec3 a = base - s.right * (kChainSpan / 2);
  Vec3 b = base + s.right * (kChainSpan / 2);
  Quat facing = Facing(s.forward, s.up);

  GameObject& left = e.CreateObject("chainJointLeft");
  left.transform().SetPosition(a);
  left.transform().SetRotation(facing);
  GameObject& right = e.CreateObject("chainJointRight");
  right.transform().SetPosition(b);
  right.transform().SetRotation(facing);
  for (GameObject* end : {&left, &right}) {
    GameObject& bracket = e.CreateObject("Bracket", end);
    bracket.AddComponent<MeshRenderer>(Mesh::Box({0.14f, 0.22f, 0.3f}), Metal());
  }
  c.left = &left;
  c.right = &right;

  GameObject& root = e.CreateObject("Chain");
  c.root = &root;
  float gap = (b - a).Length();
  float length = gap * (1 + kSlack);
  float link = length / kLinks;
  float half = length / 2, span = gap / 2;
  // Each half of the V is the hypotenuse over half the gap: 1.575 and 1.5 give a sag of about
  // 0.48, so the lowest point starts about 0.52 above the road.
  float sag = std::sqrt(std::max(half * half - span * span, 0.0f));
  Vec3 mid = (a + b) * 0.5f - s.up * sag;
  auto along = [&](float d) {
    return d <= half ? Vec3::Lerp(a, mid, d / half) : Vec3::Lerp(mid, b, (d - half) / half);
  };
  auto mesh = Mesh::Box({link * 1.05f, kLinkRadius * 2.2f, kLinkRadius * 3.2f});
  Rigidbody* previous = nullptr;
  GameObject* first = nullptr;
  GameObject* last = nullptr;
  for (int i = 0; i < kLinks; ++i) {
    Vec3 p0 = along(link * i), p1 = along(link * (i + 1));
    GameObject& l = e.CreateObject("Link" + std::to_string(i + 1), &root);
    // The scene turns off collisions of this layer with itself and with vehicles; neighbouring
    // links touch end to end, and a hook may sit inside a wide body.
    l.SetLayer(kLinkLayer);
    l.SetTag("Link");
    l.transform().SetPosition((p0 + p1) * 0.5f);
    l.transform().SetRotation(FromXTo(p1 - p0));
    auto& rb = l.AddComponent<Rigidbody>();
    rb.SetMass(kLinkMass);
    auto& cap = l.AddComponent<CapsuleCollider>();
    cap.direction = 0;
    cap.radius = kLinkRadius;
    cap.height = link;
    // Every other link stands on edge, as a chain's links do.
    GameObject& look = e.CreateObject("Look", &l);
    // Only this child is turned, so the collider and the joint anchors keep their axes.
    look.transform().SetLocalRotation(Quat::AngleAxis(i % 2 ? 90.0f : 0.0f, {1, 0, 0}));
    look.AddComponent<MeshRenderer>(mesh, Metal()).castShadows = false;
    // Each link is jointed at its -X end to the one before; the first has none, as the left chain
    // end holds it.
    if (previous) {
      auto& j = l.AddComponent<Joint>();
      j.connectedBody = previous->refAs<Rigidbody>();
      j.anchor = {-link / 2, 0, 0};
      j.breakForce = kBreakForce;
    }
    if (!first) first = &l;
    last = &l;
    previous = &rb;
  }
  auto& leftEnd = left.AddComponent<ChainEnd>();
  leftEnd.link = first->ref();
  leftEnd.linkAnchor = {-link / 2, 0, 0};
  leftEnd.breakForce = kBreakForce;
  auto& rightEnd = right.AddComponent<ChainEnd>();
  rightEnd.link = last->ref();
  rightEnd.linkAnchor = {link / 2, 0, 0};
  rightEnd.breakForce = kBreakForce;
  // The sparks are kept outside the root, because the chain's sounds treat every child of the root
  // as a link.
  root.AddComponent<ChainLink>().breakEffect = BuildChainSparks(e).ref();
  root.AddComponent<ChainLayout>().breakForce = kBreakForce;
  return c;
}

}  // namespace tethered::scenes
