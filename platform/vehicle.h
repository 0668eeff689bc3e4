#pragma once
// The vehicle package: raycast vehicles defined by data, the player's controller driven by the
// on-screen controls (or the keyboard on desktop), the computer driver that follows the course,
// the chase camera, and the hooks through which the game hears about the controls.
//
// Axes: a vehicle's object faces +Z (Transform::Forward), +X is its right, +Y up. Steering
// inputs are -1 (full left) to 1 (full right). Vehicles step with the physics world, so the
// same inputs give the same drive.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace tethered {

enum class Gear { Forward, Neutral, Reverse };
enum class DriveKind { Gas, Brake, Left, Right };

struct WheelDesign {
  Vec3 position;  // wheel centre with the suspension at rest length, object space
  float radius = 0.36f;
  bool steered = false;
  bool driven = true;
  bool braked = true;
};

// Engine pull at a speed; the curve is interpolated between points and is zero at top speed.
struct EnginePoint {
  float speedKmh = 0;
  float force = 0;  // newtons, all driven wheels together
};

struct VehicleDesign {
  std::string name = "default";
  float mass = 1200;                // kg
  Vec3 size{1.8f, 1.1f, 4.2f};      // chassis box, centred on the object
  Vec3 centerOfMass{0, -0.35f, 0};  // object space; low keeps it on its wheels
  std::vector<WheelDesign> wheels;  // empty: four wheels from the layout below
  float wheelBase = 2.6f;           // front to rear axle
  float trackWidth = 1.6f;          // left to right wheel centres
  float wheelRadius = 0.36f;
  float wheelHeight = -0.45f;    // wheel centres below the object's origin at rest
  bool frontWheelDrive = false;  // layout: rear drive unless set; all four brake

  std::vector<EnginePoint> engineCurve{{0, 3800}, {50, 3400}, {100, 2600}, {160, 1400}};
  float topSpeedKmh = 150;
  float reverseTopSpeedKmh = 25;
  float reverseForceScale = 0.6f;  // share of the forward pull in reverse
  float brakeForce = 9000;         // newtons, all braked wheels together at full brake
  float rollingResistance = 250;   // newtons when coasting
  float dragCoefficient = 0.45f;   // newtons per (m/s)^2

  float steerAngleLowSpeed = 32;  // degrees at standstill
  float steerAngleHighSpeed = 7;  // degrees from steerNarrowSpeedKmh on
  float steerNarrowSpeedKmh = 110;
  float steerRate = 140;  // degrees per second the wheels turn

  float suspensionRestLength = 0.3f;  // metres
  float suspensionTravel = 0.2f;      // metres either way from rest
  float suspensionStiffness = 30;     // per unit of chassis mass
  float dampingCompression = 3.2f;
  float dampingRelaxation = 4.4f;
  float maxSuspensionForce = 60000;  // newtons per wheel

  float grip = 2.2f;            // tyre friction slip: higher holds more sideways
  float rollInfluence = 0.08f;  // 0 never rolls over, 1 rolls like a real body

  static VehicleDesign Default() { return {}; }
  // The wheels this vehicle uses: `wheels`, or four from the layout fields.
  std::vector<WheelDesign> Wheels() const;
  float EngineForceAt(float speedKmh) const;  // forward pull at full gas
  float PeakPowerWatts() const;               // the most of pull times speed on the curve
  float ReachableTopSpeedKmh() const;         // on the flat, where pull meets resistance
  float SteerLimitAt(float speedKmh) const;   // degrees
};

// Reads a vehicle from JSON text; absent fields keep the defaults. False, with a message in
// `error`, when the text is not a JSON object or a field has the wrong type or is out of range;
// `out` untouched.
bool ParseVehicleDesign(std::string_view json, VehicleDesign& out, std::string* error = nullptr);
// The same, field by field: every acceptable field is taken, each refused one is left as it was
// and described in the list returned (empty when all were taken).
std::vector<std::string> ParseVehicleDesignFields(std::string_view json, VehicleDesign& out);

// The driving designs of the vehicle record, data/vehicles.json: the 30 garage vehicles by index
// (0..29) and the computer vehicles (an index past the last wraps round). A refused field warns,
// naming the file and the field, and the built-in value stands in.
VehicleDesign CatalogueDesign(int index);
VehicleDesign ComputerDesign(int index);

// Older names of the design types, while callers move over.
using VehicleSpec = VehicleDesign;
using WheelSpec = WheelDesign;

struct VehicleInput {
  float gas = 0;    // 0..1
  float brake = 0;  // 0..1
  float steer = 0;  // -1 left .. 1 right
  Gear gear = Gear::Forward;
};

// Callbacks of the game; runtime never sees game code. Each may be empty. They outlive scene
// loads, so they should reach the game through its own liveness checks.
struct VehicleHooks {
  std::function<bool()> aiMayDrive;        // empty: computer drivers drive freely
  std::function<void()> enableAiControls;  // first gas, or any press on a driving control
  std::function<void(bool)> setReverse;    // the gear selector stands in reverse or not
};

struct KeyboardDriveInput {
  bool gas = false, brake = false, left = false, right = false;
};

class VehicleController;
class AIDriver;
namespace vehicle {
struct SystemImpl;
class CarModel;
}  // namespace vehicle

// Per engine: the hooks, and the state of the driving controls that player controllers read.
class VehicleSystem : public EngineSystem {
 public:
  explicit VehicleSystem(Engine& engine);
  ~VehicleSystem() override;
  static VehicleSystem& Of(Engine& engine) { return engine.EnsureSystem<VehicleSystem>(); }

  VehicleHooks hooks;

  // An on-screen control held or released; presses of one kind are counted.
  void PressControl(DriveKind kind, bool down);
  // The keys held this frame (the app calls this every frame); a key going down counts as a
  // press on a driving control.
  void SetKeyboardInput(const KeyboardDriveInput& keys);
  void SelectGear(Gear gear);  // also tells the game through setReverse
  Gear CurrentGear() const;
  float Gas() const;  // 0..1, buttons and keys together
  float Brake() const;
  float Steer() const;  // -1..1
  void ReleaseAll();

  void BeforeSceneUnload(Engine& engine) override;

  // Called by the driving controls on any press.
  void NotifyControlPressed();
  vehicle::SystemImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<vehicle::SystemImpl> impl_;
};

// A vehicle: needs a Rigidbody on the same object (SetupVehicleBody adds one). Without a
// computer driver it is driven by the driving controls of its VehicleSystem.
class VehicleController : public Component {
 public:
  VehicleController();
  ~VehicleController() override;

  VehicleDesign design;        // read when the vehicle enters the world
  bool controlEnabled = true;  // off: no gas, brake or steering reach the wheels

  // Clears everything the drive has built up: steering, wheel state, stuck recovery.
  void RepairNow();
  float CurrentSpeedKmh() const;  // signed: negative when rolling backwards
  // Sets the speed along the vehicle's forward axis, keeping the sideways motion.
  void SetCurrentSpeedKmh(float kmh);

  const VehicleInput& Input() const { return input_; }
  // For drivers other than the player's controls (tests, tools); kept until replaced.
  void SetInput(const VehicleInput& input);
  bool PlayerDriven() const;  // reads the driving controls (no active computer driver)
  bool InWorld() const;       // the wheels are on the body and stepping

  int WheelCount() const;
  bool WheelGrounded(int index) const;
  Vec3 WheelPosition(int index) const;  // world space, for drawing
  float SteerAngle() const;             // degrees, + right

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  friend struct vehicle::SystemImpl;
  friend class VehicleSystem;
  friend class AIDriver;
  VehicleInput input_;
  bool externalInput_ = false;
  VehicleSystem* system_ = nullptr;
  std::unique_ptr<vehicle::CarModel> model_;
};

// Follows a path (the course's centre line) up to maxSpeed, slowing for bends, and finds its
// way back when pushed off. Drives the VehicleController on its object, only while that
// controller has control and the game's aiMayDrive hook agrees; otherwise it holds still.
class AIDriver : public Component {
 public:
  AIDriver();
  ~AIDriver() override;

  float maxSpeed = 30;              // km/h
  std::vector<Vec3> path;           // world space; change it through SetPath once driving
  bool loop = false;                // the path is closed
  float lookAheadMin = 6;           // metres
  float lookAheadTime = 0.7f;       // seconds of travel added to the look-ahead
  float cornerAcceleration = 3.0f;  // m/s^2 sideways it allows itself in bends
  float brakeDeceleration = 3.0f;   // m/s^2 it plans with before a bend or the path's end

  void SetPath(std::vector<Vec3> points, bool closed = false);
  float TargetSpeedKmh() const { return targetSpeedKmh_; }
  float DistanceFromPath() const { return crossTrack_; }
  bool Driving() const { return driving_; }  // allowed to drive at the last step

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // One fixed step of driving decisions; the vehicle system calls it.
  void DriveStep(VehicleController& car, double dt);

 private:
  friend class VehicleSystem;
  struct Follower;
  std::unique_ptr<Follower> follower_;
  VehicleSystem* system_ = nullptr;
  bool mayDrive_ = true;
  bool driving_ = false;
  float targetSpeedKmh_ = 0;
  float crossTrack_ = 0;
  float stuckTime_ = 0;
  float reverseTime_ = 0;
  float integral_ = 0;
};

// A path for computer drivers: its own points, or the world positions of its children in order
// when `points` is empty. On enable it hands the path to every computer driver of the scene.
class DrivePath : public Component {
 public:
  std::vector<Vec3> points;
  bool loop = false;
  std::vector<Vec3> WorldPoints() const;
  void OnEnable() override;
  bool WantsUpdate() const override { return false; }
};

// Follows a vehicle body from behind and above, smoothly, never sinking into the course.
class ChaseCamera : public Component {
 public:
  Ref<GameObject> target;
  float distance = 7;           // metres behind
  float height = 2.6f;          // metres above the body
  float lookHeight = 1.0f;      // aims this far above the body's origin
  float positionSmoothing = 5;  // 1/s; higher follows tighter
  float rotationSmoothing = 4;  // 1/s for the heading it sits behind
  float clearance = 1.2f;       // kept above whatever static surface is below
  uint32_t courseLayers = kAllLayers;

  void SetTarget(GameObject* body);
  void Snap();  // jumps to the resting place behind the target

  void LateUpdate() override;

 private:
  Vec3 Desired(float dt, bool snap);
  float heading_ = 0;  // radians, yaw it sits behind
  bool placed_ = false;
};

// An on-screen driving control: gas, brake, left or right. Pressed while any pointer that went
// down on it is still down; each finger counts on its own.
class DriveButton : public Component {
 public:
  DriveKind kind = DriveKind::Gas;
  bool Pressed() const { return !pointers_.empty(); }
  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
  void OnDisable() override;
  bool WantsUpdate() const override { return false; }

 private:
  std::vector<int> pointers_;
};

// The gear control. A press selects `gear`, or steps Forward, Neutral, Reverse in turn when
// `cycle` is set; scene buttons may also call SelectForward, SelectNeutral, SelectReverse.
class GearSelector : public Component {
 public:
  Gear gear = Gear::Forward;
  bool cycle = false;
  void Select(Gear g);
  void SelectForward() { Select(Gear::Forward); }
  void SelectNeutral() { Select(Gear::Neutral); }
  void SelectReverse() { Select(Gear::Reverse); }
  void OnPointerDown(const PointerEvent& event) override;
  bool WantsUpdate() const override { return false; }
  TETHERED_OPERATIONS(GearSelector, {"SelectForward", &GearSelector::SelectForward},
                      {"SelectNeutral", &GearSelector::SelectNeutral},
                      {"SelectReverse", &GearSelector::SelectReverse})
};

// Makes `body` a vehicle built from `design`: a Rigidbody, a box collider of its size and a
// VehicleController, unless already there.
VehicleController& SetupVehicleBody(GameObject& body, const VehicleDesign& design);

}  // namespace tethered
