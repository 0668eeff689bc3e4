#pragma once
// What the game draws and how it looks: meshes made by code, materials, renderers, lights and
// cameras. The world is Y-up and left-handed (x right, z forward), as Transform has it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/ui.h"

namespace tethered {

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
  Color color{1, 1, 1, 1};  // multiplies the material colour; lets one mesh carry several paints
};

// Shape of one track piece. It starts at the local origin heading +Z, centred across X.
struct RoadPieceShape {
  float length = 20;
  float width = 8;
  float thickness = 0.5f;  // the slab below the surface
  float bankAngle =
      0;  // degrees of roll; positive lifts the left edge (the outside of a right turn)
  std::optional<float> bankAngleEnd;  // bank at the far end when it changes along the piece
  float rise = 0;                     // height gained over the length; a ramp when positive
  float turnAngle = 0;  // degrees of heading change over the length; positive turns right
  int segments = 0;     // 0 picks enough for the turn and bank
};

// Where a road piece ends, relative to its start: the next piece starts here.
struct RoadPieceEnd {
  Vec3 position;
  float yaw = 0;    // degrees, heading change
  float pitch = 0;  // degrees, slope of the surface at the end (negative = climbing, as X-rotation)
  float bank = 0;   // degrees
};

// Triangles with normals and texture coordinates. Build with the factories or by hand; call
// Changed() after editing a mesh that has already been drawn.
class Mesh {
 public:
  Mesh();
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle

  uint64_t Id() const { return id_; }
  uint64_t Version() const { return version_; }
  void Changed();
  // Corners of the box that holds every vertex: kept as vertices are added (by the calls below,
  // or pushed on the end of `vertices`), rescanned by Changed after edits in place.
  Vec3 BoundsMin() const { return boundsMin_; }
  Vec3 BoundsMax() const { return boundsMax_; }

  // Adds a triangle; the winding is fixed up so its face points along `normal`.
  void AddTriangle(Vertex a, Vertex b, Vertex c);
  // Adds a quad a-b-c-d (in order around its edge) facing `normal`, with uvs 0..1 unless given.
  void AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Color color = {},
               std::array<Vec2, 4> uvs = {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}});
  // Adds another mesh moved, turned and scaled (in that order: scale, rotate, move) and tinted.
  void Append(const Mesh& part, Vec3 offset = {}, Quat rotation = {}, Vec3 scale = {1, 1, 1},
              Color tint = {});

  // Centred box; the uvs of each face run 0..1 (or by metres when `uvPerMetre` > 0).
  static std::shared_ptr<Mesh> Box(Vec3 size, Color color = {}, float uvPerMetre = 0);
  // Round rod along the local X axis, centred: a wheel is Cylinder(radius, tyre width).
  static std::shared_ptr<Mesh> Cylinder(float radius, float length, int segments = 24,
                                        Color color = {});
  // Ramp block: full height at +Z, nothing at -Z, base on y = 0, centred in X and Z.
  static std::shared_ptr<Mesh> Wedge(Vec3 size, Color color = {});
  // Flat ground facing +Y, centred; `tiles` repeats of the texture across each side.
  static std::shared_ptr<Mesh> Plane(Vec2 size, Vec2 tiles = {1, 1}, Color color = {});
  static std::shared_ptr<Mesh> Sphere(float radius, int segments = 16, Color color = {});
  // A side outline (points as (z, y), convex, in either order) pushed out across X: car bodies,
  // cabs and noses.
  static std::shared_ptr<Mesh> Prism(const std::vector<Vec2>& outline, float width,
                                     Color color = {});
  // Track surface with side faces and underside; texture u runs across the width, v along the
  // length in widths, so a road texture keeps its proportions.
  static std::shared_ptr<Mesh> RoadPiece(const RoadPieceShape& shape);
  static RoadPieceEnd RoadPieceEndOf(const RoadPieceShape& shape);

 private:
  void ComputeBounds();
  void CoverNewVertices();
  uint64_t id_;
  uint64_t version_ = 1;
  Vec3 boundsMin_{}, boundsMax_{};
  size_t covered_ = 0;  // the vertices, from the first, that the bounds hold
};

// How a surface looks. Textures (and interface Image pictures) are looked up by name: a camera's
// render target, then assets/textures/<name>.png, then the built-in pictures ("circle", "ring",
// "coin", "star", "lock", "hand", "sound_on", "sound_off", "arrow_left", "arrow_right",
// "arrow_up", "arrow_down", "play", "pause", "home", "gear", "close", "check", "video",
// "steering", "pedal", "loading": white symbols to tint, except the coin and the backdrop) and
// patterns ("road", "checker", "grass", "sand", "dirt", "concrete", "stripes", "metal", "water",
// "tiles", "wood", "chevron"); an unknown name warns once and draws untextured.
struct Material {
  Color color{1, 1, 1, 1};  // alpha below 1 draws blended, after the opaque objects
  std::string texture;
  Vec2 textureScale{1, 1};
  Vec2 textureOffset{0, 0};    // added to the uvs: set it every frame to scroll the texture
  bool unlit = false;          // colour as is: no sun, ambient or fog shading
  float smoothness = 0.25f;    // 0 matt .. 1 glossy highlight
  Color emission{0, 0, 0, 1};  // added light (lamps, signs), not affected by the sun

  // The texture slot names the game uses; "_MainTex" (or an empty name) is the main texture.
  void SetTextureOffset(std::string_view property, Vec2 offset);
  Vec2 GetTextureOffset(std::string_view property) const;
};

// Draws a mesh with a material at its object's placement.
class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<const Mesh> m, Material mat)
      : mesh(std::move(m)), material(std::move(mat)) {}
  std::shared_ptr<const Mesh> mesh;
  Material material;
  bool castShadows = true;
  void Awake() override;
  bool WantsUpdate() const override { return false; }
};

enum class LightType { Directional, Point };

// The sun (a directional light shining along its object's forward axis) or a lamp.
class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color{1, 0.96f, 0.88f, 1};
  float intensity = 1;
  float range = 10;     // point lights: distance at which the light has faded out
  bool shadows = true;  // directional lights: the first one with shadows casts them
  void Awake() override;
  bool WantsUpdate() const override { return false; }
};

enum class CameraClear { Skybox, SolidColor, DepthOnly, Nothing };

// Where a camera draws when not on the screen; an interface Image whose picture is this name
// shows it (a map panel).
struct RenderTexture {
  std::string name;  // empty: the screen
  int width = 512;
  int height = 512;
};

// A view of the scene. Enabled cameras draw every frame, in order of `depth` (lower first);
// cameras with a render target draw before those on the screen.
class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;
  CameraClear clearFlags = CameraClear::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  uint32_t cullingMask = 0xFFFFFFFFu;  // bit per layer
  // Objects on layer i are not drawn beyond layerCullDistances[i]; 0 means the far plane.
  std::array<float, 32> layerCullDistances{};
  bool orthographic = false;
  float orthographicSize = 10;  // half the view height in world units
  Rect viewport{0, 0, 1, 1};    // part of the target, 0..1 from the bottom-left
  RenderTexture targetTexture;

  // Viewport coordinates of a world point: x, y from 0 (left, bottom) to 1 (right, top), z the
  // distance in front of the camera in world units (negative behind it).
  Vec3 WorldToViewportPoint(Vec3 world) const;
  // The same in pixels of the target, from its bottom-left.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  float Aspect() const;    // width / height of the part of the target drawn into
  Vec2 PixelSize() const;  // size in pixels of the part of the target drawn into

  // The first enabled camera on an active object tagged "MainCamera", else the first enabled one.
  static Camera* Main(const Engine& engine);

  void Awake() override;
  bool WantsUpdate() const override { return false; }
};

// ---- vehicles as compounds of parts

enum class VehicleStyle {
  Hatchback,
  Sedan,
  Coupe,
  Sports,
  Muscle,
  Pickup,
  Jeep,
  Van,
  Bus,
  Truck,
  Monster,
  Buggy,
  Police,
  Taxi,
  Ambulance,
  FireTruck,
  Tractor,
  Formula,
  Limousine,
  Wagon,
};

struct VehicleLook {
  VehicleStyle style = VehicleStyle::Sedan;
  Color paint{0.85f, 0.12f, 0.1f, 1};
  Color trim{0.12f, 0.12f, 0.14f, 1};  // bumpers, sills, grille
  Color stripe{0, 0, 0, 0};            // racing stripes along the top when alpha > 0
  Color rim{0.78f, 0.78f, 0.8f, 1};
  float scale = 1;       // whole model
  float wheelScale = 1;  // bigger or smaller wheels than the style's
  bool spoiler = false;
  bool emergencyLights = false;  // a red and blue light bar on the roof
};

// Overall measures of a look, for colliders and wheel set-up; the model's origin is on the
// ground, centred between the axles, facing +Z.
struct VehicleDimensions {
  Vec3 size;                  // width, height, length of the body
  float wheelRadius = 0.35f;  // the rear wheels'
  float wheelWidth = 0.25f;
  std::array<float, 4> wheelRadii{};   // per wheel (a tractor's front wheels are smaller)
  std::array<Vec3, 4> wheelPositions;  // front-left, front-right, rear-left, rear-right hubs
};

struct VehicleModel {
  GameObject* root = nullptr;           // holds the parts; child of the parent given
  GameObject* body = nullptr;           // the painted shell, windows, lights
  std::array<GameObject*, 4> wheels{};  // order of VehicleDimensions; spin them about local X
  VehicleDimensions dimensions;
};

VehicleDimensions DimensionsOf(const VehicleLook& look);
// Builds the parts as children of `parent`: the body and four wheel objects, placed and measured
// at once. Their meshes (the body's renderer, its lamps, the wheels') are made when the model is
// first shown on a screen that draws, before that frame is drawn; headless runs never make them.
VehicleModel BuildVehicleModel(GameObject& parent, const VehicleLook& look,
                               std::string name = "Model");
std::optional<VehicleStyle> ParseVehicleStyle(std::string_view name);  // "Sedan", "pickup", ...
std::string_view VehicleStyleName(VehicleStyle style);

}  // namespace tethered
