// Vehicles built from code: a painted body with glass, trim and lights in one mesh, a lamp mesh
// that glows, and four wheels that the vehicle code can spin and steer.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "runtime/core/text.h"
#include "runtime/render/render_system.h"
#include "runtime/render/vehicle_parts.h"

namespace tethered {
namespace {

// Picks the branch in BuildBody. Car, Pickup and Boxy share the closed cabin and its extras and
// differ in the lower body; Open and Tractor have cabins of their own; Formula is built separately
// from start to end.
enum class Shape { Car, Pickup, Boxy, Open, Formula, Tractor };

// The defaults describe a sedan, in the same units as the mesh coordinates. Lengthwise places are
// fractions from the tail (0) to the nose (1), so a longer body stretches its cabin along with it.
struct StyleShape {
  Shape shape = Shape::Car;
  float length = 4.3f, width = 1.85f;
  float ride = 0.28f;       // underside above the ground
  float bodyH = 0.62f;      // lower body
  float cabinH = 0.52f;     // glass house above the body
  float cabinRear = 0.18f;  // cabin base, fractions of length from the rear
  float cabinFront = 0.68f;
  float roofRear = 0.24f;  // roof, same measure
  float roofFront = 0.56f;
  float noseDrop = 0.3f;  // how much lower the nose tip is than the hood, fraction of bodyH
  float wheelR = 0.36f, wheelW = 0.26f;
  float wheelbase = 0.62f;  // fraction of the length between the axles
  float frontWheelScale = 1;
  bool taxiSign = false, ladder = false, spareWheel = false, cross = false;
  bool sideWindows = false;  // bus: a band of windows along the sides
  bool wheelsOut = false;    // wheels stand outside the body (monster, buggy, formula, tractor)
  float cargoFront = 0;      // > 0: a cargo body from the tail to this fraction of the length
  float cargoH = 0;          // its height above the chassis
  Color cargo{0.92f, 0.92f, 0.9f, 1};
};

// Starts from the sedan and changes only what differs, so Sedan and Police have the same shape,
// and Taxi adds just the roof sign. A police light bar comes from the look's emergencyLights flag,
// not from here. A style without a case gets the sedan's shape.
StyleShape ShapeOf(VehicleStyle s) {
  StyleShape p;
  switch (s) {
    case VehicleStyle::Hatchback:
      p.length = 3.8f, p.width = 1.75f, p.cabinRear = 0.06f, p.roofRear = 0.08f,
      p.roofFront = 0.55f, p.cabinFront = 0.7f, p.cabinH = 0.56f, p.wheelbase = 0.66f,
      p.wheelR = 0.33f;
      break;
    case VehicleStyle::Sedan:
      break;
    case VehicleStyle::Coupe:
      p.length = 4.2f, p.cabinRear = 0.25f, p.roofRear = 0.34f, p.roofFront = 0.56f,
      p.cabinH = 0.45f, p.bodyH = 0.58f;
      break;
    case VehicleStyle::Sports:
      p.length = 4.3f, p.width = 1.95f, p.ride = 0.18f, p.bodyH = 0.52f, p.cabinH = 0.4f,
      p.cabinRear = 0.3f, p.roofRear = 0.4f, p.roofFront = 0.58f, p.cabinFront = 0.74f,
      p.noseDrop = 0.45f, p.wheelR = 0.34f, p.wheelW = 0.3f;
      break;
    case VehicleStyle::Muscle:
      p.length = 4.7f, p.width = 1.95f, p.bodyH = 0.64f, p.cabinH = 0.46f, p.cabinRear = 0.2f,
      p.roofRear = 0.28f, p.roofFront = 0.5f, p.cabinFront = 0.6f, p.noseDrop = 0.15f,
      p.wheelW = 0.32f;
      break;
    case VehicleStyle::Pickup:
      p.shape = Shape::Pickup, p.length = 5.0f, p.width = 1.95f, p.ride = 0.42f, p.bodyH = 0.72f,
      p.cabinH = 0.62f, p.cabinRear = 0.4f, p.roofRear = 0.42f, p.roofFront = 0.62f,
      p.cabinFront = 0.7f, p.noseDrop = 0.1f, p.wheelR = 0.42f, p.wheelW = 0.3f;
      break;
    case VehicleStyle::Jeep:
      p.shape = Shape::Boxy, p.length = 3.9f, p.width = 1.85f, p.ride = 0.45f, p.bodyH = 0.7f,
      p.cabinH = 0.66f, p.cabinRear = 0.02f, p.roofRear = 0.02f, p.roofFront = 0.62f,
      p.cabinFront = 0.66f, p.noseDrop = 0.05f, p.wheelR = 0.44f, p.wheelW = 0.32f,
      p.spareWheel = true;
      break;
    case VehicleStyle::Van:
      p.shape = Shape::Boxy, p.length = 4.8f, p.width = 1.95f, p.ride = 0.35f, p.bodyH = 0.8f,
      p.cabinH = 1.0f, p.cabinRear = 0.0f, p.roofRear = 0.0f, p.roofFront = 0.76f,
      p.cabinFront = 0.86f, p.noseDrop = 0.12f, p.wheelbase = 0.64f;
      break;
    case VehicleStyle::Bus:
      p.shape = Shape::Boxy, p.length = 9.5f, p.width = 2.4f, p.ride = 0.38f, p.bodyH = 1.1f,
      p.cabinH = 1.2f, p.cabinRear = 0.0f, p.roofRear = 0.0f, p.roofFront = 0.98f,
      p.cabinFront = 1.0f, p.noseDrop = 0.0f, p.wheelR = 0.5f, p.wheelW = 0.34f,
      p.wheelbase = 0.62f, p.sideWindows = true;
      break;
    // The cargo body ends at 0.71 and the cab starts at 0.74, which leaves a gap of 0.03 * 7.2 =
    // 0.216 between them.
    case VehicleStyle::Truck:
      p.shape = Shape::Boxy, p.length = 7.2f, p.width = 2.4f, p.ride = 0.55f, p.bodyH = 0.9f,
      p.cabinH = 1.0f, p.cabinRear = 0.74f, p.roofRear = 0.74f, p.roofFront = 0.9f,
      p.cabinFront = 0.96f, p.noseDrop = 0.0f, p.wheelR = 0.52f, p.wheelW = 0.36f,
      p.wheelbase = 0.6f, p.cargoFront = 0.71f, p.cargoH = 1.7f;
      break;
    case VehicleStyle::Monster:
      p.shape = Shape::Pickup, p.length = 4.6f, p.width = 2.3f, p.ride = 1.05f, p.bodyH = 0.7f,
      p.cabinH = 0.6f, p.cabinRear = 0.38f, p.roofRear = 0.42f, p.roofFront = 0.62f,
      p.cabinFront = 0.7f, p.noseDrop = 0.15f, p.wheelR = 0.82f, p.wheelW = 0.6f,
      p.wheelbase = 0.62f, p.wheelsOut = true;
      break;
    case VehicleStyle::Buggy:
      p.shape = Shape::Open, p.length = 3.4f, p.width = 1.8f, p.ride = 0.45f, p.bodyH = 0.45f,
      p.cabinH = 0.75f, p.cabinRear = 0.2f, p.cabinFront = 0.65f, p.wheelR = 0.45f,
      p.wheelW = 0.36f, p.wheelbase = 0.68f, p.noseDrop = 0.5f, p.wheelsOut = true;
      break;
    case VehicleStyle::Police:
      break;
    case VehicleStyle::Taxi:
      p.taxiSign = true;
      break;
    case VehicleStyle::Ambulance:
      p.shape = Shape::Boxy, p.length = 5.4f, p.width = 2.1f, p.ride = 0.38f, p.bodyH = 0.9f,
      p.cabinH = 1.2f, p.cabinRear = 0.0f, p.roofRear = 0.0f, p.roofFront = 0.72f,
      p.cabinFront = 0.8f, p.noseDrop = 0.15f, p.wheelR = 0.4f, p.cross = true;
      break;
    // The cargo colour's zero alpha is a signal, not a transparency: BuildBody then uses the
    // vehicle's paint and adds chrome locker lines.
    case VehicleStyle::FireTruck:
      p.shape = Shape::Boxy, p.length = 7.8f, p.width = 2.4f, p.ride = 0.5f, p.bodyH = 1.0f,
      p.cabinH = 0.95f, p.cabinRear = 0.7f, p.roofRear = 0.7f, p.roofFront = 0.88f,
      p.cabinFront = 0.95f, p.noseDrop = 0.0f, p.wheelR = 0.52f, p.wheelW = 0.36f,
      p.wheelbase = 0.58f, p.ladder = true, p.cargoFront = 0.68f, p.cargoH = 0.9f,
      p.cargo = {0, 0, 0, 0};
      break;
    case VehicleStyle::Tractor:
      p.shape = Shape::Tractor, p.length = 3.6f, p.width = 1.9f, p.ride = 0.55f, p.bodyH = 0.7f,
      p.cabinH = 1.1f, p.cabinRear = 0.05f, p.roofRear = 0.05f, p.roofFront = 0.4f,
      p.cabinFront = 0.4f, p.noseDrop = 0.1f, p.wheelR = 0.75f, p.wheelW = 0.45f,
      p.wheelbase = 0.62f, p.frontWheelScale = 0.6f, p.wheelsOut = true;
      break;
    case VehicleStyle::Formula:
      p.shape = Shape::Formula, p.length = 4.6f, p.width = 1.9f, p.ride = 0.12f, p.bodyH = 0.45f,
      p.cabinH = 0.3f, p.cabinRear = 0.3f, p.cabinFront = 0.55f, p.wheelR = 0.34f, p.wheelW = 0.38f,
      p.wheelbase = 0.66f, p.noseDrop = 0.6f, p.wheelsOut = true;
      break;
    case VehicleStyle::Limousine:
      p.length = 6.4f, p.cabinRear = 0.14f, p.roofRear = 0.18f, p.roofFront = 0.64f,
      p.cabinFront = 0.74f, p.wheelbase = 0.7f, p.cabinH = 0.5f;
      break;
    case VehicleStyle::Wagon:
      p.length = 4.7f, p.cabinRear = 0.04f, p.roofRear = 0.05f, p.roofFront = 0.58f,
      p.cabinFront = 0.7f, p.cabinH = 0.56f;
      break;
  }
  return p;
}

constexpr Color kGlass{0.16f, 0.22f, 0.3f, 1};
constexpr Color kTyre{0.09f, 0.09f, 0.1f, 1};
constexpr Color kChrome{0.82f, 0.84f, 0.86f, 1};

// A factor above 1 lightens, as the pickup's bed floor does with 1.3. Alpha is kept, and the
// result is not clamped.
Color Darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// The box turns about its own centre, so `centre` stays put whatever the rotation.
void AddBox(Mesh& m, Vec3 centre, Vec3 size, Color c, Quat q = {}) {
  m.Append(*Mesh::Box(size), centre, q, {1, 1, 1}, c);
}

// The outline's points are (z, y) pairs, a side view of the vehicle that is stretched across x.
// Outlines here run from the tail to the nose along the bottom and back along the top; keep that
// direction in new ones. `x` shifts the finished slab sideways, as the pillars need.
void AddPrism(Mesh& m, const std::vector<Vec2>& outline, float width, Color c, float x = 0) {
  m.Append(*Mesh::Prism(outline, width), {x, 0, 0}, {}, {1, 1, 1}, c);
}

// Kept apart because the two need different materials: BuildMeshes draws the lamps unlit and
// without shadows, and the body lit.
struct Parts {
  std::shared_ptr<Mesh> body = std::make_shared<Mesh>();
  std::shared_ptr<Mesh> lamps = std::make_shared<Mesh>();
};

// Body shell, cabin, trim, extras and lamps in model space (z = 0 between the axles).
Parts BuildBody(const StyleShape& p, const VehicleLook& look) {
  Parts out;
  Mesh& m = *out.body;
  Mesh& lamps = *out.lamps;
  const float L = p.length, W = p.width, r = p.ride, h = p.bodyH;
  const float zr = -L / 2, zf = L / 2;
  const float top = r + h;
  // Turns a fraction of the length into a z position. For the sedan, 0.68 gives -2.15 + 0.68 * 4.3
  // = 0.774, a little ahead of the middle.
  auto zAt = [&](float f) { return zr + f * L; };
  const Color paint = look.paint, trim = look.trim;

  // This branch returns before the shared code, so a look's spoiler and emergency lights have no
  // effect on this shape, and the stripe colour serves for the helmet.
  if (p.shape == Shape::Formula) {
    // Long low nose, side pods, open cockpit with a driver's helmet, two wings.
    AddPrism(
        m,
        {{zr + 0.5f, r}, {zf - 0.2f, r}, {zf, r + 0.12f}, {zf - 0.3f, r + 0.3f}, {zr + 0.5f, top}},
        0.7f, paint);
    AddBox(m, {0, r + 0.2f, -0.3f}, {W * 0.75f, 0.36f, 1.6f}, paint);
    // Throughout this function a stripe with zero alpha means the look has none; here the helmet
    // then falls back to yellow.
    AddBox(m, {0, top + 0.12f, zAt(0.42f)}, {0.3f, 0.28f, 0.3f},
           look.stripe.a > 0 ? look.stripe : Color{1, 0.9f, 0.1f});
    AddBox(m, {0, r + 0.08f, zf - 0.15f}, {W * 0.95f, 0.05f, 0.45f}, trim);
    AddBox(m, {0, top + 0.4f, zr + 0.35f}, {W * 0.85f, 0.06f, 0.5f}, trim);
    AddBox(m, {0, top + 0.15f, zr + 0.35f}, {0.12f, 0.5f, 0.2f}, trim);
    lamps.Append(*Mesh::Box({0.16f, 0.08f, 0.04f}), {0, r + 0.2f, zr + 0.49f}, {}, {1, 1, 1},
                 {1, 0.1f, 0.1f});
    return out;
  }

  // Lower body: a slab with a sloping nose and a rounded-off tail.
  const float hoodY = top;
  // This version serves Car and Tractor; the other shapes replace it below. For the sedan the hood
  // is at 0.28 + 0.62 = 0.9 and the nose tip at 0.9 - 0.3 * 0.62 = 0.714. The slope starts 0.6
  // behind the nose, a cap that keeps long bodies such as the limousine from getting a long ramp.
  std::vector<Vec2> lower{{zr, r + 0.18f * h},
                          {zr + 0.12f, r},
                          {zf - 0.12f, r},
                          {zf, r + 0.22f * h},
                          {zf, hoodY - p.noseDrop * h},
                          {zf - std::min(0.6f, 0.15f * L), hoodY},
                          {zr + 0.05f, hoodY},
                          {zr, hoodY - 0.08f * h}};
  // Squarer ends: the tail is upright and the slope to the nose takes up just the last 0.1, which
  // suits cabins that reach almost to the front.
  if (p.shape == Shape::Pickup || p.shape == Shape::Boxy) {
    lower = {{zr, r},
             {zf - 0.05f, r},
             {zf, r + 0.1f * h},
             {zf, hoodY - p.noseDrop * h},
             {zf - 0.1f, hoodY},
             {zr, hoodY}};
  }
  if (p.shape == Shape::Open) {
    // A skid tray and a short nose; the cage does the rest.
    lower = {{zr + 0.2f, r},   {zf - 0.3f, r},   {zf, r + 0.5f * h},
             {zf - 0.2f, top}, {zr + 0.3f, top}, {zr, r + 0.4f * h}};
  }
  AddPrism(m, lower, W, paint);

  // Trim: bumpers and sills.
  if (p.shape != Shape::Open && p.shape != Shape::Tractor) {
    // The bumpers sink 0.04 into the body and stand 0.12 beyond it. The sills below are 1% wider
    // than the body so that their sides do not lie in the same plane as its sides.
    AddBox(m, {0, r + 0.14f * h, zf + 0.04f}, {W * 1.0f, 0.2f * h, 0.16f}, trim);
    AddBox(m, {0, r + 0.14f * h, zr - 0.04f}, {W * 1.0f, 0.2f * h, 0.16f}, trim);
    AddBox(m, {0, r + 0.05f, 0}, {W * 1.01f, 0.1f, L * 0.62f}, trim);
    // Grille
    AddBox(m, {0, r + 0.5f * h, zf + 0.005f}, {W * 0.45f, 0.22f * h, 0.04f}, Darker(trim, 0.7f));
  }

  // Cabin: glass house with a painted roof cap and pillars.
  const float cabW = W * 0.86f;
  // The cage is made of trim-coloured boxes. This shape skips both the extras of the closed cabin
  // and the headlights at the end, so the light bar on the cage is its one lamp.
  if (p.shape == Shape::Open) {
    // Roll cage tubes and a seat.
    const float z0 = zAt(p.cabinRear), z1 = zAt(p.cabinFront), y1 = top + p.cabinH;
    for (float side : {-1.0f, 1.0f}) {
      const float x = side * W * 0.38f;
      AddBox(m, {x, (top + y1) / 2, z0}, {0.08f, p.cabinH, 0.08f}, trim);
      // Leaning by 20 degrees about its centre moves the post's top back by 0.375 * sin 20, about
      // 0.13. That is why the front crossbar sits at z1 - 0.4 and not above the post's centre.
      AddBox(m, {x, (top + y1) / 2, z1 - 0.3f}, {0.08f, p.cabinH, 0.08f}, trim,
             Quat::AngleAxis(-20, {1, 0, 0}));
      AddBox(m, {x, y1, (z0 + z1 - 0.15f) / 2}, {0.08f, 0.08f, z1 - z0 - 0.1f}, trim);
    }
    AddBox(m, {0, y1, z0}, {W * 0.76f, 0.08f, 0.08f}, trim);
    AddBox(m, {0, y1, z1 - 0.4f}, {W * 0.76f, 0.08f, 0.08f}, trim);
    AddBox(m, {0, top + 0.25f, z0 + 0.3f}, {0.5f, 0.5f, 0.15f}, Darker(trim, 0.8f));
    lamps.Append(*Mesh::Box({0.5f, 0.12f, 0.05f}), {0, y1 + 0.1f, z1 - 0.4f}, {}, {1, 1, 1},
                 {1, 0.95f, 0.75f});
  } else if (p.shape == Shape::Tractor) {
    // Engine hood at the front, cab box at the rear, exhaust stack.
    const float z0 = zAt(p.cabinRear), z1 = zAt(p.cabinFront), y1 = top + p.cabinH;
    // The lower body already serves as the engine hood, so just the cab and the exhaust are added.
    // The four posts stand at 0.4 of the width, right on the corners of a glass box 0.8 of the
    // width across.
    AddBox(m, {0, (top + y1) / 2, (z0 + z1) / 2}, {W * 0.8f, p.cabinH, z1 - z0}, kGlass);
    AddBox(m, {0, y1 + 0.04f, (z0 + z1) / 2}, {W * 0.9f, 0.08f, z1 - z0 + 0.2f}, paint);
    for (float sx : {-1.0f, 1.0f})
      for (float zz : {z0, z1})
        AddBox(m, {sx * W * 0.4f, (top + y1) / 2, zz}, {0.07f, p.cabinH, 0.07f}, paint);
    AddBox(m, {W * 0.22f, top + 0.45f, zAt(0.75f)}, {0.1f, 0.9f, 0.1f}, Darker(trim, 0.8f));
  } else {
    // The extras from here to the end of this branch, from mirrors to taxi sign, need the roof and
    // cabin positions worked out here. Open, Tractor and Formula bodies therefore go without them,
    // whatever the look asks for.
    const float z0 = zAt(p.cabinRear), z1 = zAt(p.cabinFront);
    const float r0 = zAt(p.roofRear), r1 = zAt(p.roofFront);
    const float y1 = top + p.cabinH;
    // A solid block of glass, narrower at the roof. On the sedan its front edge runs from z 0.774
    // at the base to 0.258 at the roof while rising 0.52, a windscreen at about 45 degrees.
    AddPrism(m, {{z0, top}, {z1, top}, {r1, y1}, {r0, y1}}, cabW, kGlass);
    // Roof cap and pillars in paint; the glass between reads as windows.
    AddPrism(
        m, {{r0 - 0.02f, y1 - 0.03f}, {r1 + 0.02f, y1 - 0.03f}, {r1, y1 + 0.05f}, {r0, y1 + 0.05f}},
        cabW + 0.04f, paint);
    const float pillar = 0.09f;
    for (float side : {-1.0f, 1.0f}) {
      // Places the thin pillar across the glass surface: it reaches 0.005 into the glass and 0.015
      // out of it, which keeps the two surfaces from coinciding. The roof cap overhangs by 0.02
      // and so covers the pillar tops.
      const float x = side * (cabW / 2 + 0.005f);
      // A- and C-pillars follow the glass edges; a B-pillar stands in the middle.
      AddPrism(m, {{z1 - pillar, top}, {z1, top}, {r1, y1}, {r1 - pillar, y1}}, 0.02f, paint, x);
      AddPrism(m, {{z0, top}, {z0 + pillar, top}, {r0 + pillar, y1}, {r0, y1}}, 0.02f, paint, x);
      // Only long roofs get the middle pillar. The sedan's is 0.32 * 4.3 = 1.376, just too short;
      // the hatchback's is 0.47 * 3.8 = 1.786 and gets one. Side windows bring their own posts.
      if (r1 - r0 > 1.4f && !p.sideWindows) {
        const float zm = (r0 + r1) / 2;
        AddBox(m, {x, (top + y1) / 2, zm}, {0.02f, p.cabinH, pillar}, paint);
      }
      if (p.sideWindows) {
        const int n = 6;
        for (int i = 0; i <= n; ++i) {
          // Seven posts from 0.3 inside one end of the roof to 0.3 inside the other; on the bus
          // they are about 1.45 apart. The product is formed before the division, so the step
          // stays in floats; i / n alone would be an integer division.
          const float zz = r0 + 0.3f + (r1 - r0 - 0.6f) * i / n;
          AddBox(m, {x, (top + y1) / 2, zz}, {0.02f, p.cabinH, 0.14f}, paint);
        }
      }
    }
    // Mirrors
    for (float side : {-1.0f, 1.0f})
      AddBox(m, {side * (W / 2 + 0.06f), top + 0.12f, z1 - 0.1f}, {0.14f, 0.1f, 0.16f}, paint);

    if (p.cargoFront > 0) {
      // Box body behind the cab; a see-through cargo colour means "in the paint", with
      // locker lines.
      const float c0 = zr + 0.05f, c1 = zAt(p.cargoFront);
      const Color body = p.cargo.a > 0 ? p.cargo : paint;
      AddBox(m, {0, top + p.cargoH / 2, (c0 + c1) / 2}, {W * 0.98f, p.cargoH, c1 - c0}, body);
      // Three strips on each side divide the body into four equal lockers. They are centred just
      // outside the side walls so that they stand out from the paint.
      if (p.cargo.a <= 0)
        for (int i = 1; i < 4; ++i)
          for (float side : {-1.0f, 1.0f})
            AddBox(m, {side * (W * 0.49f + 0.005f), top + p.cargoH / 2, c0 + (c1 - c0) * i / 4},
                   {0.02f, p.cargoH * 0.9f, 0.05f}, kChrome);
    }
    if (p.shape == Shape::Pickup) {
      // Open bed behind the cab.
      const float bedZ0 = zr + 0.05f, bedZ1 = z0 - 0.05f, bedTop = top + 0.28f;
      for (float side : {-1.0f, 1.0f})
        AddBox(m, {side * (W / 2 - 0.05f), (top + bedTop) / 2, (bedZ0 + bedZ1) / 2},
               {0.1f, bedTop - top, bedZ1 - bedZ0}, paint);
      AddBox(m, {0, (top + bedTop) / 2, bedZ0}, {W, bedTop - top, 0.1f}, paint);
      AddBox(m, {0, top + 0.01f, (bedZ0 + bedZ1) / 2}, {W - 0.2f, 0.02f, bedZ1 - bedZ0},
             Darker(trim, 1.3f));
    }
    if (p.spareWheel) {
      // A cylinder's axis lies along x, as the road wheels use it, so a quarter turn about y makes
      // the spare face backwards. Half its width plus 0.02 keeps it clear of the tail.
      auto spare = Mesh::Cylinder(p.wheelR * 0.9f, p.wheelW, 18);
      m.Append(*spare, {0, r + h * 0.6f, zr - p.wheelW / 2 - 0.02f}, Quat::AngleAxis(90, {0, 1, 0}),
               {1, 1, 1}, kTyre);
    }
    if (p.ladder) {
      // Rests above whichever is higher, cab roof or cargo body. On the fire truck those are 2.45
      // and 2.4, so the ladder lies at 2.57.
      const float y = std::max(y1, top + p.cargoH) + 0.12f;
      for (float side : {-1.0f, 1.0f})
        AddBox(m, {side * 0.35f, y, zAt(0.4f)}, {0.06f, 0.06f, L * 0.78f}, kChrome);
      // The rungs run from 0.02 to 0.74 of the length, within rails that span 0.01 to 0.79.
      for (int i = 0; i < 13; ++i)
        AddBox(m, {0, y, zAt(0.02f) + i * L * 0.06f}, {0.7f, 0.04f, 0.04f}, kChrome);
    }
    if (p.cross) {
      for (float side : {-1.0f, 1.0f}) {
        // Set further out than the pillars, whose outer faces are at cabW / 2 + 0.015, so that the
        // cross is not buried in them.
        const float x = side * (cabW / 2 + 0.02f), yc = top + p.cabinH * 0.5f, zc = zAt(0.35f);
        AddBox(m, {x, yc, zc}, {0.02f, 0.6f, 0.18f}, {0.85f, 0.1f, 0.1f});
        AddBox(m, {x, yc, zc}, {0.02f, 0.18f, 0.6f}, {0.85f, 0.1f, 0.1f});
      }
    }
    if (look.stripe.a > 0) {
      // Twin stripes over hood, roof and tail.
      for (float side : {-1.0f, 1.0f}) {
        // Each strip is 0.012 thick and centred 0.006 above its surface, so it rests on the paint
        // without sharing a plane with it. On the roof the offset is 0.056 because the cap's top
        // is already 0.05 above y1.
        AddBox(m, {side * 0.16f, top + 0.006f, (z1 + zf) / 2}, {0.18f, 0.012f, zf - z1 - 0.05f},
               look.stripe);
        AddBox(m, {side * 0.16f, y1 + 0.056f, (r0 + r1) / 2}, {0.18f, 0.012f, r1 - r0},
               look.stripe);
        AddBox(m, {side * 0.16f, top + 0.006f, (zr + z0) / 2}, {0.18f, 0.012f, z0 - zr - 0.05f},
               look.stripe);
      }
    }
    if (look.spoiler) {
      for (float side : {-1.0f, 1.0f})
        AddBox(m, {side * W * 0.3f, top + 0.12f, zr + 0.2f}, {0.06f, 0.24f, 0.1f}, trim);
      AddBox(m, {0, top + 0.26f, zr + 0.16f}, {W * 0.92f, 0.05f, 0.32f}, trim,
             Quat::AngleAxis(-8, {1, 0, 0}));
    }
    if (look.emergencyLights) {
      // The base goes into the body mesh and the lights into the lamp mesh, so the lights glow and
      // the base is shaded. Red is on the -x side and blue on the +x side.
      AddBox(m, {0, y1 + 0.07f, (r0 + r1) / 2}, {W * 0.55f, 0.06f, 0.24f}, trim);
      lamps.Append(*Mesh::Box({W * 0.24f, 0.1f, 0.2f}), {-W * 0.14f, y1 + 0.14f, (r0 + r1) / 2}, {},
                   {1, 1, 1}, {1, 0.12f, 0.1f});
      lamps.Append(*Mesh::Box({W * 0.24f, 0.1f, 0.2f}), {W * 0.14f, y1 + 0.14f, (r0 + r1) / 2}, {},
                   {1, 1, 1}, {0.1f, 0.3f, 1});
    }
    if (p.taxiSign)
      lamps.Append(*Mesh::Box({0.55f, 0.16f, 0.22f}), {0, y1 + 0.13f, (r0 + r1) / 2}, {}, {1, 1, 1},
                   {1, 0.85f, 0.15f});
  }

  // Lamps: headlights, tail lights.
  if (p.shape != Shape::Open) {
    // Headlights are lowered by half the nose drop to stay on the front face: the sedan's sit at
    // 0.664 - 0.093 = 0.571, below its nose tip at 0.714. The tractor's are measured down from the
    // hood instead.
    const float hy = p.shape == Shape::Tractor ? top - 0.15f : r + 0.62f * h;
    const float ty = r + 0.66f * h;
    for (float side : {-1.0f, 1.0f}) {
      lamps.Append(*Mesh::Box({0.3f, 0.12f, 0.04f}),
                   {side * W * 0.34f, hy - p.noseDrop * h * 0.5f, zf + 0.01f}, {}, {1, 1, 1},
                   {1, 0.97f, 0.85f});
      lamps.Append(*Mesh::Box({0.26f, 0.12f, 0.04f}), {side * W * 0.36f, ty, zr - 0.01f}, {},
                   {1, 1, 1}, {0.95f, 0.08f, 0.06f});
    }
  }
  return out;
}

}  // namespace

namespace {

// Hub heights and places; the body is lifted when a look asks for bigger wheels, so the arches
// stay clear of the tyres.
struct Layout {
  // Both are applied to objects, not vertices: BuildVehicleModel puts the scale on the root and
  // the lift on the body.
  float scale, lift;
  // Wheels are in the order front left, front right, rear left, rear right, here and in the other
  // wheel arrays. The radii are unscaled too.
  std::array<float, 4> radii;
  std::array<Vec3, 4> hubs;  // unscaled
};

// The one source of wheel sizes and places. DimensionsOf, BuildVehicleModel and BuildMeshes each
// call it with the same look, so the reported sizes, the wheel objects and their meshes agree.
Layout LayoutOf(const StyleShape& p, const VehicleLook& look) {
  Layout l;
  // Looks read by ParseVehicleLook are already within 0.25 to 4, so these limits matter for looks
  // filled in some other way. They keep a zero or negative scale from flattening or mirroring the
  // model.
  l.scale = std::max(look.scale, 0.05f);
  const float ws = std::clamp(look.wheelScale, 0.2f, 5.0f);
  const float rear = p.wheelR * ws, front = rear * p.frontWheelScale;
  // With wheelScale 1.5 the sedan's rear radius goes from 0.36 to 0.54 and the body rises by 0.18.
  // Smaller wheels do not lower it.
  l.lift = std::max(0.0f, rear - p.wheelR);
  const float halfBase = p.length * p.wheelbase * 0.5f;
  // Wheels under the body are set in so that the tyre stands out by just 0.12 of its width;
  // outside wheels have their centres beyond the body's side.
  const float x = p.wheelsOut ? p.width / 2 + p.wheelW * 0.35f : p.width / 2 - p.wheelW * 0.38f;
  l.radii = {front, front, rear, rear};
  // Each hub is as high as its own radius, so the tyres touch y = 0 even where front and rear
  // differ.
  l.hubs = {Vec3{-x, front, halfBase}, Vec3{x, front, halfBase}, Vec3{-x, rear, -halfBase},
            Vec3{x, rear, -halfBase}};
  return l;
}

}  // namespace

// Works from the look alone and creates no objects, so sizes can be asked for without building a
// model. The results include the look's scale, unlike the layout they come from.
VehicleDimensions DimensionsOf(const VehicleLook& look) {
  const StyleShape p = ShapeOf(look.style);
  const Layout l = LayoutOf(p, look);
  VehicleDimensions d;
  // The 0.05 is the roof cap's height above the cabin. The sedan comes to 0.28 + 0.62 + 0.52 +
  // 0.05 = 1.47.
  const float height =
      l.lift + p.ride + p.bodyH + (p.shape == Shape::Formula ? 0.5f : p.cabinH + 0.05f);
  // Outside wheels have centres 0.35 of their width beyond the body and reach half a width
  // further, so both sides together add 2 * 0.85 = 1.7 widths. The monster truck measures 2.3 +
  // 1.02 = 3.32.
  const float width = p.wheelsOut ? p.width + p.wheelW * 1.7f : p.width;
  // Wheels may be taller than the body, so the height is at least the rear tyre's diameter.
  d.size = Vec3{width, std::max(height, 2 * l.radii[2]), p.length} * l.scale;
  // The single radius is that of the rear wheels; wheelRadii below has the true value for each
  // wheel, which matters for the tractor's smaller front ones.
  d.wheelRadius = l.radii[2] * l.scale;
  d.wheelWidth = p.wheelW * l.scale;
  for (int i = 0; i < 4; ++i) {
    d.wheelRadii[i] = l.radii[i] * l.scale;
    d.wheelPositions[i] = l.hubs[i] * l.scale;
  }
  return d;
}

namespace {

// What a model needs to get its meshes later.
struct Waiting {
  // References rather than pointers, because the objects may be destroyed while the model waits;
  // get() is checked for null before use.
  Ref<GameObject> root, body;
  std::array<Ref<GameObject>, 4> wheels;
  VehicleLook look;
};

// Does the costly part of the work put off by BuildVehicleModel. Shape and layout are worked out
// again from the stored look rather than kept. If the body is gone nothing is made, while a
// missing wheel is just skipped.
void BuildMeshes(const Waiting& w) {
  GameObject* body = w.body.get();
  if (!body) return;
  Engine& engine = body->engine();
  const StyleShape p = ShapeOf(w.look.style);
  const Layout l = LayoutOf(p, w.look);
  // Read now and not when the model was made, so the lamps follow a layer the body was given in
  // the meantime.
  const int layer = body->Layer();

  Parts parts = BuildBody(p, w.look);
  Material paint;
  paint.smoothness = 0.65f;
  body->AddComponent<MeshRenderer>(parts.body, paint);
  if (!parts.lamps->indices.empty()) {
    // A child of the body, so the lamps share its lift and any movement it makes.
    GameObject& lamps = engine.CreateObject("Lamps", body);
    lamps.SetLayer(layer);
    Material glow;
    glow.unlit = true;
    auto& lr = lamps.AddComponent<MeshRenderer>(parts.lamps, glow);
    lr.castShadows = false;
  }

  for (int i = 0; i < 4; ++i) {
    GameObject* obj = w.wheels[i].get();
    if (!obj) continue;
    const float r = l.radii[i];
    auto wheel = std::make_shared<Mesh>();
    wheel->Append(*Mesh::Cylinder(r, p.wheelW, 20), {}, {}, {1, 1, 1}, kTyre);
    // Rim and hub cap stand slightly proud of the tyre on the outer face.
    const float side = l.hubs[i].x < 0 ? -1.0f : 1.0f;
    // The rim reaches 0.38 + 0.15 = 0.53 of the tyre's width from its centre, and the hub cap
    // 0.65, against 0.5 for the tyre's own face.
    wheel->Append(*Mesh::Cylinder(r * 0.62f, p.wheelW * 0.3f, 16), {side * p.wheelW * 0.38f, 0, 0},
                  {}, {1, 1, 1}, w.look.rim);
    wheel->Append(*Mesh::Cylinder(r * 0.2f, p.wheelW * 0.2f, 10), {side * p.wheelW * 0.55f, 0, 0},
                  {}, {1, 1, 1}, Darker(w.look.rim, 0.6f));
    for (int k = 0; k < 5; ++k)
      wheel->Append(*Mesh::Box({0.02f, r * 1.05f, r * 0.12f}), {side * p.wheelW * 0.4f, 0, 0},
                    Quat::AngleAxis(36.0f * k, {1, 0, 0}), {1, 1, 1}, Darker(w.look.rim, 0.8f));
    Material rubber;
    rubber.smoothness = 0.15f;
    // The mesh is centred on the wheel object, whose origin is the hub, so turning the object
    // about x spins the wheel in place.
    obj->AddComponent<MeshRenderer>(wheel, rubber);
  }
}

// Gives waiting models their meshes in the frame they are first shown, before the frame is
// drawn, and only when something draws.
class VehicleMeshes : public EngineSystem {
 public:
  explicit VehicleMeshes(Engine&) {}
  void Add(Waiting w) { waiting_.push_back(std::move(w)); }

  // Sorts each waiting model into one of three cases: a destroyed root is dropped, a root that is
  // inactive or has nothing to draw it stays in the list, and the rest are built now.
  void LateUpdate(Engine& engine) override {
    if (waiting_.empty()) return;
    const RenderSystem* rs = engine.Find<RenderSystem>();
    // The headless flag stands in for real graphics, so meshes can be built without a renderer.
    const bool draws = headless_ || (rs && rs->HasGraphics());
    // Models of scenes gone are forgotten, drawn or not. By index: making meshes creates
    // objects, never models, so the list does not grow meanwhile.
    for (size_t i = 0; i < waiting_.size();) {
      GameObject* root = waiting_[i].root.get();
      if (root && !(draws && root->ActiveInHierarchy())) {
        ++i;
        continue;
      }
      // Taken out of the list before building, so the entry cannot be built twice. The index stays
      // where it is because erasing moves the next entry into this place.
      Waiting w = std::move(waiting_[i]);
      waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
      if (root) Build(w);
    }
  }

  // Builds one model at once, whether or not it is active or anything draws. Returns false when
  // the root is not waiting, for instance because its meshes were already made.
  bool BuildNow(GameObject& root) {
    for (size_t i = 0; i < waiting_.size(); ++i) {
      if (waiting_[i].root.get() != &root) continue;
      Waiting w = std::move(waiting_[i]);
      waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
      Build(w);
      return true;
    }
    return false;
  }

  void BuildHeadless(bool build) { headless_ = build; }
  int Built() const { return built_; }

 private:
  void Build(const Waiting& w) {
    BuildMeshes(w);
    // Counts models taken from the list to be built, including one whose body turned out to be
    // gone.
    ++built_;
  }
  std::vector<Waiting> waiting_;
  bool headless_ = false;
  int built_ = 0;
};

}  // namespace

// Makes the objects and sizes at once and leaves the meshes to VehicleMeshes. The caller can
// place, steer and measure the vehicle straight away, but the body and wheels have no renderer
// until it is first shown or BuildVehicleMeshesNow is called.
VehicleModel BuildVehicleModel(GameObject& parent, const VehicleLook& look, std::string name) {
  Engine& engine = parent.engine();
  const StyleShape p = ShapeOf(look.style);
  const Layout l = LayoutOf(p, look);
  VehicleModel model;
  model.dimensions = DimensionsOf(look);
  model.root = &engine.CreateObject(std::move(name), &parent);
  model.root->SetLayer(parent.Layer());
  model.root->transform().SetLocalPosition({});
  model.root->transform().SetLocalRotation({});
  // The whole look scale sits here, so positions and meshes below the root must stay unscaled or
  // they would be scaled twice.
  model.root->transform().SetLocalScale({l.scale, l.scale, l.scale});

  model.body = &engine.CreateObject("Body", model.root);
  model.body->SetLayer(parent.Layer());
  // Only the body is lifted; the wheels hang from the root, so they stay on the ground.
  model.body->transform().SetLocalPosition({0, l.lift, 0});

  Waiting w;
  w.root = model.root->ref();
  w.body = model.body->ref();
  w.look = look;
  // The names must keep the order of Layout's arrays, since the loop uses one index for names,
  // hubs and references.
  static const char* kWheelNames[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  for (int i = 0; i < 4; ++i) {
    GameObject& wheel = engine.CreateObject(kWheelNames[i], model.root);
    wheel.SetLayer(parent.Layer());
    wheel.transform().SetLocalPosition(l.hubs[i]);
    model.wheels[i] = &wheel;
    w.wheels[i] = wheel.ref();
  }
  // Comes last because it moves `w` away, by which time all four wheels have been recorded.
  engine.Get<VehicleMeshes>().Add(std::move(w));
  return model;
}

namespace render {

// Takes the root object of a model, not its body or a wheel. An engine without the mesh system has
// nothing waiting, so the answer is false.
bool BuildVehicleMeshesNow(GameObject& root) {
  auto* m = root.engine().Find<VehicleMeshes>();
  return m && m->BuildNow(root);
}

// Takes effect at the next late update, and even then inactive models go on waiting.
void SetBuildVehicleMeshesHeadless(Engine& engine, bool build) {
  engine.Get<VehicleMeshes>().BuildHeadless(build);
}

int VehicleMeshesBuilt(Engine& engine) {
  auto* m = engine.Find<VehicleMeshes>();
  return m ? m->Built() : 0;
}

}  // namespace render

namespace {

struct StyleName {
  VehicleStyle style;
  std::string_view name;
};
// Read in both directions, by ParseVehicleStyle and VehicleStyleName. A new style needs a row here
// as well as a case in ShapeOf; without the row it cannot be chosen by name.
constexpr StyleName kStyleNames[] = {
    {VehicleStyle::Hatchback, "Hatchback"},
    {VehicleStyle::Sedan, "Sedan"},
    {VehicleStyle::Coupe, "Coupe"},
    {VehicleStyle::Sports, "Sports"},
    {VehicleStyle::Muscle, "Muscle"},
    {VehicleStyle::Pickup, "Pickup"},
    {VehicleStyle::Jeep, "Jeep"},
    {VehicleStyle::Van, "Van"},
    {VehicleStyle::Bus, "Bus"},
    {VehicleStyle::Truck, "Truck"},
    {VehicleStyle::Monster, "Monster"},
    {VehicleStyle::Buggy, "Buggy"},
    {VehicleStyle::Police, "Police"},
    {VehicleStyle::Taxi, "Taxi"},
    {VehicleStyle::Ambulance, "Ambulance"},
    {VehicleStyle::FireTruck, "FireTruck"},
    {VehicleStyle::Tractor, "Tractor"},
    {VehicleStyle::Formula, "Formula"},
    {VehicleStyle::Limousine, "Limousine"},
    {VehicleStyle::Wagon, "Wagon"},
};

}  // namespace

// Letter case does not matter, so "firetruck" finds FireTruck, but a space or a hyphen makes the
// name unknown.
std::optional<VehicleStyle> ParseVehicleStyle(std::string_view name) {
  for (const auto& s : kStyleNames)
    if (EqualsIgnoringCase(s.name, name)) return s.style;
  return std::nullopt;
}

// Gives the table's own spelling, which ParseVehicleStyle accepts again. A style missing from the
// table is called "Sedan", in line with the shape ShapeOf falls back to.
std::string_view VehicleStyleName(VehicleStyle style) {
  for (const auto& s : kStyleNames)
    if (s.style == style) return s.name;
  return "Sedan";
}

}  // namespace tethered
