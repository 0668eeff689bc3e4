// The vehicle system, the player's controller, the computer driver and the driving controls.
#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "platform/vehicle.h"
#include "runtime/physics/physics_system.h"
#include "runtime/vehicle/car_model.h"
#include "runtime/vehicle/path_follower.h"

namespace tethered {
namespace vehicle {

struct SystemImpl : physics::StepClient {
  SystemImpl(Engine& e, VehicleSystem& o) : engine(e), owner(o) {}

  void EnsurePhysics() {
    if (physics) return;
    physics = &physics::PhysicsSystem::Of(engine);
    physics->AddStepClient(this);
  }

  void Register(VehicleController& c) {
    EnsurePhysics();
    if (std::find(controllers.begin(), controllers.end(), &c) == controllers.end())
      controllers.push_back(&c);
  }
  void Unregister(VehicleController& c) {
    c.model_.reset();
    controllers.erase(std::remove(controllers.begin(), controllers.end(), &c), controllers.end());
  }
  void Register(AIDriver& d) {
    if (std::find(drivers.begin(), drivers.end(), &d) == drivers.end()) drivers.push_back(&d);
  }
  void Unregister(AIDriver& d) {
    drivers.erase(std::remove(drivers.begin(), drivers.end(), &d), drivers.end());
  }

  AIDriver* ActiveDriverOf(const VehicleController& c) const {
    for (AIDriver* d : drivers)
      if (&d->gameObject() == &c.gameObject() && d->IsActiveAndEnabled()) return d;
    return nullptr;
  }

  void Bind(VehicleController& c) {
    Rigidbody* rb = c.gameObject().GetComponent<Rigidbody>();
    btRigidBody* b = rb ? physics->BodyOf(*rb) : nullptr;
    if (!b || rb->IsKinematic()) {
      c.model_.reset();
      return;
    }
    if (c.model_ && c.model_->BoundTo(*rb, physics->GenerationOf(*rb))) return;
    c.model_.reset();
    c.model_ = std::make_unique<CarModel>(*physics, *rb, c.design);
  }

  void PreStep(double dt) override {
    for (size_t i = 0; i < controllers.size(); ++i) {
      VehicleController& c = *controllers[i];
      Bind(c);
      if (!c.model_) continue;
      if (AIDriver* ai = ActiveDriverOf(c)) ai->DriveStep(c, dt);
      VehicleInput in = c.input_;
      if (!c.controlEnabled) in = VehicleInput{0, 0, 0, in.gear};
      c.model_->Step(in, dt);
    }
  }

  void BodyRemoved(const Rigidbody& rb) override {
    for (VehicleController* c : controllers)
      if (c->model_ && c->model_->Uses(rb)) c->model_.reset();
  }

  void WorldGone() override {
    for (VehicleController* c : controllers)
      if (c->model_) {
        c->model_->DropWorld();
        c->model_.reset();
      }
    physics = nullptr;
  }

  Engine& engine;
  VehicleSystem& owner;
  physics::PhysicsSystem* physics = nullptr;
  std::vector<VehicleController*> controllers;
  std::vector<AIDriver*> drivers;
  int pressed[4] = {0, 0, 0, 0};
  KeyboardDriveInput keys;
  AnalogDriveInput analog;
  Gear gear = Gear::Forward;
  std::vector<Vec3> scenePath;
  bool scenePathLoop = false;
};

}  // namespace vehicle

// ---------------------------------------------------------------- VehicleSystem

namespace {
// How far an analog control goes before it counts as held: a resting trigger or a thumb on the
// stick is not a press.
constexpr float kAnalogPedalHeld = 0.1f;
constexpr float kAnalogSteerHeld = 0.25f;

bool AnalogHeld(const AnalogDriveInput& a, DriveKind kind) {
  switch (kind) {
    case DriveKind::Gas:
      return a.gas > kAnalogPedalHeld;
    case DriveKind::Brake:
      return a.brake > kAnalogPedalHeld;
    case DriveKind::Left:
      return a.steer < -kAnalogSteerHeld;
    case DriveKind::Right:
      return a.steer > kAnalogSteerHeld;
  }
  return false;
}
}  // namespace

VehicleSystem::VehicleSystem(Engine& engine)
    : impl_(std::make_unique<vehicle::SystemImpl>(engine, *this)) {}

VehicleSystem::~VehicleSystem() {
  if (impl_->physics) impl_->physics->RemoveStepClient(impl_.get());
  for (VehicleController* c : impl_->controllers) {
    c->model_.reset();
    c->system_ = nullptr;
  }
  for (AIDriver* d : impl_->drivers) d->system_ = nullptr;
}

void VehicleSystem::PressControl(DriveKind kind, bool down) {
  int& n = impl_->pressed[static_cast<int>(kind)];
  n = std::max(0, n + (down ? 1 : -1));
}

void VehicleSystem::SetKeyboardInput(const KeyboardDriveInput& k) {
  const KeyboardDriveInput& was = impl_->keys;
  bool pressed = (k.gas && !was.gas) || (k.brake && !was.brake) || (k.left && !was.left) ||
                 (k.right && !was.right);
  impl_->keys = k;
  if (pressed) NotifyControlPressed();
}

void VehicleSystem::SetAnalogInput(const AnalogDriveInput& in) {
  AnalogDriveInput a{std::clamp(in.gas, 0.f, 1.f), std::clamp(in.brake, 0.f, 1.f),
                     std::clamp(in.steer, -1.f, 1.f)};
  // NaN from a broken sensor reads as a control at rest.
  if (!(a.gas == a.gas)) a.gas = 0;
  if (!(a.brake == a.brake)) a.brake = 0;
  if (!(a.steer == a.steer)) a.steer = 0;
  bool pressed = false;
  for (DriveKind k : {DriveKind::Gas, DriveKind::Brake, DriveKind::Left, DriveKind::Right})
    pressed = pressed || (AnalogHeld(a, k) && !AnalogHeld(impl_->analog, k));
  impl_->analog = a;
  if (pressed) NotifyControlPressed();
}

void VehicleSystem::SelectGear(Gear gear) {
  impl_->gear = gear;
  if (hooks.setReverse) hooks.setReverse(gear == Gear::Reverse);
}

Gear VehicleSystem::CurrentGear() const { return impl_->gear; }

bool VehicleSystem::PlayerMayDrive() const {
  return !hooks.playerMayDrive || hooks.playerMayDrive();
}

float VehicleSystem::Gas() const { return OnOff(DriveKind::Gas) > 0 ? 1.f : Analog().gas; }

float VehicleSystem::Brake() const { return std::max(OnOff(DriveKind::Brake), Analog().brake); }

float VehicleSystem::Steer() const {
  const float onOff = OnOff(DriveKind::Right) - OnOff(DriveKind::Left);
  return onOff != 0 ? onOff : Analog().steer;
}

float VehicleSystem::OnOff(DriveKind kind) const {
  if (!PlayerMayDrive()) return 0;
  const KeyboardDriveInput& k = impl_->keys;
  const bool key = kind == DriveKind::Gas     ? k.gas
                   : kind == DriveKind::Brake ? k.brake
                   : kind == DriveKind::Left  ? k.left
                                              : k.right;
  return key || impl_->pressed[static_cast<int>(kind)] > 0 ? 1.f : 0.f;
}

AnalogDriveInput VehicleSystem::Analog() const {
  return PlayerMayDrive() ? impl_->analog : AnalogDriveInput{};
}

bool VehicleSystem::Held(DriveKind kind) const {
  const KeyboardDriveInput& k = impl_->keys;
  const bool key = kind == DriveKind::Gas     ? k.gas
                   : kind == DriveKind::Brake ? k.brake
                   : kind == DriveKind::Left  ? k.left
                                              : k.right;
  return key || impl_->pressed[static_cast<int>(kind)] > 0 || AnalogHeld(impl_->analog, kind);
}

void VehicleSystem::ReleaseAll() {
  for (int& n : impl_->pressed) n = 0;
  impl_->keys = {};
  impl_->analog = {};
}

void VehicleSystem::BeforeSceneUnload(Engine&) {
  ReleaseAll();
  impl_->gear = Gear::Forward;
  impl_->scenePath.clear();
}

void VehicleSystem::NotifyControlPressed() {
  if (hooks.enableAiControls && PlayerMayDrive()) hooks.enableAiControls();
}

// ---------------------------------------------------------------- VehicleController

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() {
  if (system_) system_->impl().Unregister(*this);
}

void VehicleController::OnEnable() {
  system_ = &VehicleSystem::Of(engine());
  system_->impl().Register(*this);
}

void VehicleController::OnDisable() {
  if (system_) system_->impl().Unregister(*this);
  system_ = nullptr;  // the system may go before this component does
}

bool VehicleController::PlayerDriven() const {
  return !system_ || !system_->impl().ActiveDriverOf(*this);
}

bool VehicleController::InWorld() const { return model_ != nullptr; }

void VehicleController::SetInput(const VehicleInput& input) {
  input_ = input;
  externalInput_ = true;
}

void VehicleController::Update() {
  if (!system_ || !PlayerDriven()) return;
  if (!externalInput_) {
    input_.gear = system_->CurrentGear();
    if (controlEnabled) {
      const AnalogDriveInput analog = system_->Analog();
      float kmh = std::fabs(CurrentSpeedKmh());
      // A trigger held still should hold its speed, which a pull in proportion to the pedal
      // never settles to on a road this flat: the pedal's share of the top speed is where its
      // pull fades out, and past it the engine holds the car back, as an engine does. A light
      // press still pulls away briskly (the root of the pedal, not the pedal).
      float analogGas = 0, engineBrake = 0;
      if (analog.gas > 0) {
        const float top =
            input_.gear == Gear::Reverse ? design.reverseTopSpeedKmh : design.topSpeedKmh;
        const float fade = std::max(analogGasFadeKmh, 0.1f), held = analog.gas * top;
        analogGas = std::sqrt(analog.gas) * std::clamp((held - kmh) / fade, 0.f, 1.f);
        engineBrake = analogEngineBrake * std::clamp((kmh - held) / fade, 0.f, 1.f);
      }
      input_.gas = system_->OnOff(DriveKind::Gas) > 0 ? 1.f : analogGas;
      // An on/off brake builds up while held and lets go at once, as a foot does; an analog
      // one is already the player's own pressure.
      float pedal = system_->OnOff(DriveKind::Brake);
      float dt = static_cast<float>(engine().time().deltaTime);
      float onOffBrake = pedal <= 0 ? 0
                         : brakeRiseSeconds <= 0
                             ? pedal
                             : std::min(pedal, input_.brake + dt / brakeRiseSeconds);
      input_.brake = std::max({onOffBrake, analog.brake, engineBrake});
      // The controls turn the wheels only as far as driving the course needs at this speed:
      // full lock at 40 km/h would fling the car (and the chain) across the road. A stick
      // pushed all the way gives what a held key gives; less, proportionally less.
      float full = design.SteerLimitAt(kmh);
      float t = std::clamp(kmh / std::max(keySteerNarrowKmh, 1.0f), 0.0f, 1.0f);
      float keys = keySteerAngleLowSpeed + (keySteerAngleHighSpeed - keySteerAngleLowSpeed) * t;
      const float onOffSteer = system_->OnOff(DriveKind::Right) - system_->OnOff(DriveKind::Left);
      input_.steer =
          (onOffSteer != 0 ? onOffSteer : analog.steer) * (full > keys ? keys / full : 1.0f);
    } else {
      input_.gas = input_.brake = input_.steer = 0;
    }
  }
  if (controlEnabled && input_.gas > 0.1f) system_->NotifyControlPressed();
}

void VehicleController::RepairNow() {
  if (model_) model_->Reset();
  if (system_)
    if (AIDriver* d = system_->impl().ActiveDriverOf(*this)) d->SetPath(d->path, d->loop);
}

float VehicleController::CurrentSpeedKmh() const {
  if (model_) return model_->ForwardSpeed() * 3.6f;
  auto* rb = gameObject().GetComponent<Rigidbody>();
  return rb ? rb->Velocity().Dot(transform().Forward()) * 3.6f : 0;
}

void VehicleController::SetCurrentSpeedKmh(float kmh) {
  auto* rb = gameObject().GetComponent<Rigidbody>();
  if (!rb) return;
  Vec3 f = transform().Forward();
  Vec3 v = rb->Velocity();
  rb->SetVelocity(v - f * v.Dot(f) + f * (kmh / 3.6f));
}

int VehicleController::WheelCount() const {
  return model_ ? model_->WheelCount() : static_cast<int>(design.Wheels().size());
}

bool VehicleController::WheelGrounded(int i) const { return model_ && model_->WheelGrounded(i); }

Vec3 VehicleController::WheelPosition(int i) const {
  if (model_) return model_->WheelPosition(i);
  auto wheels = design.Wheels();
  return i >= 0 && i < static_cast<int>(wheels.size())
             ? transform().TransformPoint(wheels[i].position)
             : Vec3{};
}

float VehicleController::SteerAngle() const {
  return model_ ? model_->SteerAngle() * kRadToDeg : 0;
}

// ---------------------------------------------------------------- AIDriver

struct AIDriver::Follower {
  vehicle::PathFollower path;
  std::vector<Vec3> source;
  bool sourceLoop = false;
  float sourceCorner = -1;
  bool valid = false;
};

namespace {
constexpr float kSpeedGain = 0.6f;       // gas per m/s below the target
constexpr float kSpeedIntegral = 0.15f;  // gas per m (integrated m/s) of lasting error
constexpr float kBrakeGain = 0.35f;      // brake per m/s above the target
constexpr float kBrakeDeadband = 0.4f;   // m/s above the target before braking
constexpr float kStuckSeconds = 3.0f;
constexpr float kReverseSeconds = 1.5f;
}  // namespace

AIDriver::AIDriver() : follower_(std::make_unique<Follower>()) {}
AIDriver::~AIDriver() {
  if (system_) system_->impl().Unregister(*this);
}

void AIDriver::SetPath(std::vector<Vec3> points, bool closed) {
  path = std::move(points);
  loop = closed;
  follower_->valid = false;
  stuckTime_ = reverseTime_ = integral_ = 0;
}

void AIDriver::OnEnable() {
  system_ = &VehicleSystem::Of(engine());
  auto& impl = system_->impl();
  impl.Register(*this);
  if (path.empty() && !impl.scenePath.empty()) SetPath(impl.scenePath, impl.scenePathLoop);
  mayDrive_ = system_->hooks.aiMayDrive ? system_->hooks.aiMayDrive() : true;
}

void AIDriver::OnDisable() {
  if (system_) system_->impl().Unregister(*this);
  system_ = nullptr;
  driving_ = false;
}

void AIDriver::Update() {
  if (system_) mayDrive_ = system_->hooks.aiMayDrive ? system_->hooks.aiMayDrive() : true;
}

void AIDriver::DriveStep(VehicleController& car, double dtd) {
  const float dt = static_cast<float>(dtd);
  Follower& f = *follower_;
  if (!f.valid || f.source != path || f.sourceLoop != loop ||
      f.sourceCorner != cornerAcceleration) {
    f.source = path;
    f.sourceLoop = loop;
    f.sourceCorner = cornerAcceleration;
    f.path.SetPath(path, loop, std::max(cornerAcceleration, 0.1f));
    f.valid = true;
  }
  VehicleInput in;
  driving_ = mayDrive_ && car.controlEnabled && !f.path.Empty();
  if (!driving_) {
    in.brake = 1;  // waits where it stands
    targetSpeedKmh_ = 0;
    integral_ = stuckTime_ = reverseTime_ = 0;
    car.input_ = in;
    return;
  }
  const VehicleDesign& design = car.design;
  const Transform& t = car.transform();
  const Vec3 pos = t.Position(), fwd = t.Forward(), right = t.Right();
  const float v = car.CurrentSpeedKmh() / 3.6f;
  const float kmh = std::fabs(v) * 3.6f;

  auto proj = f.path.Project(pos);
  crossTrack_ = std::hypot(pos.x - proj.point.x, pos.z - proj.point.z);  // the body rides above it

  // Steering: the front axle onto the path, turned by the heading error and pulled in by how far
  // it is off to the side. Aiming at a point further ahead instead would cut every bend towards
  // its inside, and on a two-lane course the inside of half the bends is the other lane.
  const Vec3 front = pos + fwd * (design.wheelBase / 2);
  auto fp = f.path.Project(front);
  Vec3 along = f.path.PointAt(fp.s + 1.5f) - f.path.PointAt(fp.s - 1.5f);
  along.y = 0;
  if (along.Length() < 1e-4f) along = f.path.TangentAt(fp.s), along.y = 0;
  along = along.Normalized();
  const Vec3 side{along.z, 0, -along.x};  // the path's right

  // Room for the other body: how far this body's centre must stand off the path so the two
  // sides keep `clearance` where they overlap along the path.
  float wanted = 0;
  bool crowded = false;
  int crowdSide = 0;  // +1: the other is on the right
  if (GameObject* other = keepClearOf.get(); other && other->ActiveInHierarchy()) {
    Vec3 half{0.9f, 0, 2.1f};
    if (auto* oc = other->GetComponent<VehicleController>())
      half = {oc->design.size.x / 2, 0, oc->design.size.z / 2};
    else if (auto* box = other->GetComponent<BoxCollider>())
      half = {box->size.x / 2, 0, box->size.z / 2};
    struct Span {
      float latMin = 1e9f, latMax = -1e9f, lonMin = 1e9f, lonMax = -1e9f;
    };
    auto spanOf = [&](const Transform& tr, Vec3 h) {
      Span sp;
      for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f}) {
          Vec3 c = tr.Position() + tr.Right() * (h.x * sx) + tr.Forward() * (h.z * sz) - fp.point;
          float lat = c.Dot(side), lon = c.Dot(along);
          sp.latMin = std::min(sp.latMin, lat), sp.latMax = std::max(sp.latMax, lat);
          sp.lonMin = std::min(sp.lonMin, lon), sp.lonMax = std::max(sp.lonMax, lon);
        }
      return sp;
    };
    Span me = spanOf(t, {design.size.x / 2, 0, design.size.z / 2});
    Span them = spanOf(other->transform(), half);
    const float centre = (pos - fp.point).Dot(side);
    if (them.lonMax > me.lonMin - 1 && them.lonMin < me.lonMax + 1) {
      if (them.latMin + them.latMax < me.latMin + me.latMax) {  // on the left
        wanted = std::max(0.0f, them.latMax + clearance + (centre - me.latMin));
        crowded = me.latMin - them.latMax < clearance;
        crowdSide = -1;
      } else {
        wanted = std::min(0.0f, them.latMin - clearance - (me.latMax - centre));
        crowded = them.latMin - me.latMax < clearance;
        crowdSide = 1;
      }
    }
  }
  wanted = std::clamp(wanted, -std::max(sideRoom, 0.0f), std::max(sideRoom, 0.0f));
  const float shiftRate = 2.0f * dt;  // metres per step, either way: a step aside, not a jerk
  shift_ += std::clamp(wanted - shift_, -shiftRate, shiftRate);

  const float heading = std::atan2(along.Dot(right), along.Dot(fwd));
  const float offSide = (front - fp.point).Dot(side) - shift_;  // + right of where it should be
  float pull = std::atan(std::max(crossTrackGain, 0.0f) * -offSide / (std::fabs(v) + 1));
  // Crowded: hold the line rather than push back towards the other body.
  if (crowded && pull * static_cast<float>(crowdSide) > 0) pull = 0;
  float angle = heading + pull;
  float limit = design.SteerLimitAt(kmh) * kDegToRad;
  in.steer = limit > 0 ? std::clamp(angle / limit, -1.0f, 1.0f) : 0;

  float decel = std::max(brakeDeceleration, 0.1f);
  float horizon = std::max(30.0f, v * v / (2 * decel) + 10);
  float target = std::min(maxSpeed / 3.6f, f.path.AllowedSpeed(proj.s, horizon, decel));
  target = std::max(target, 0.0f);
  targetSpeedKmh_ = target * 3.6f;

  float err = target - v;
  float engine = std::max(design.EngineForceAt(kmh), 1.0f);
  float hold = (design.dragCoefficient * v * v + design.rollingResistance) / engine;
  if (std::fabs(err) < 1.0f) integral_ = std::clamp(integral_ + err * dt, -2.0f, 2.0f);
  float gas = hold + kSpeedGain * err + kSpeedIntegral * integral_;
  if (err < -kBrakeDeadband) {
    in.gas = 0;
    in.brake = std::clamp((-err - kBrakeDeadband) * kBrakeGain, 0.0f, 1.0f);
  } else {
    in.gas = std::clamp(gas, 0.0f, 1.0f);
  }
  if (target < 0.2f && std::fabs(v) < 0.5f) in.gas = 0, in.brake = 1;  // arrived

  // Wedged against something: back off a little, wheels turned the other way.
  if (reverseTime_ > 0) {
    reverseTime_ -= dt;
    in.gear = Gear::Reverse;
    in.gas = 0.6f;
    in.brake = 0;
    in.steer = -in.steer;
  } else if (in.gas > 0.5f && std::fabs(v) < 0.3f) {
    stuckTime_ += dt;
    if (stuckTime_ > kStuckSeconds) {
      stuckTime_ = 0;
      reverseTime_ = kReverseSeconds;
    }
  } else {
    stuckTime_ = 0;
  }
  car.input_ = in;
}

// ---------------------------------------------------------------- DrivePath

std::vector<Vec3> DrivePath::WorldPoints() const {
  if (!points.empty()) return points;
  std::vector<Vec3> out;
  for (GameObject* c : gameObject().Children()) out.push_back(c->transform().Position());
  return out;
}

void DrivePath::OnEnable() {
  auto& impl = VehicleSystem::Of(engine()).impl();
  impl.scenePath = WorldPoints();
  impl.scenePathLoop = loop;
  for (AIDriver* d : impl.drivers) d->SetPath(impl.scenePath, loop);
}

// ---------------------------------------------------------------- controls

void DriveButton::OnPointerDown(const PointerEvent& event) {
  auto& sys = VehicleSystem::Of(engine());
  if (pointers_.empty()) sys.PressControl(kind, true);
  if (std::find(pointers_.begin(), pointers_.end(), event.pointerId) == pointers_.end())
    pointers_.push_back(event.pointerId);
  sys.NotifyControlPressed();
}

void DriveButton::OnPointerUp(const PointerEvent& event) {
  auto it = std::find(pointers_.begin(), pointers_.end(), event.pointerId);
  if (it == pointers_.end()) return;
  pointers_.erase(it);
  // A second finger on the same control keeps it held.
  if (pointers_.empty()) VehicleSystem::Of(engine()).PressControl(kind, false);
}

void DriveButton::OnDisable() {
  if (pointers_.empty()) return;
  pointers_.clear();
  if (auto* sys = engine().Find<VehicleSystem>()) sys->PressControl(kind, false);
}

void GearSelector::Select(Gear g) {
  gear = g;
  VehicleSystem::Of(engine()).SelectGear(g);
}

void GearSelector::OnPointerDown(const PointerEvent&) {
  auto& sys = VehicleSystem::Of(engine());
  sys.NotifyControlPressed();
  if (cycle) {
    Gear next = sys.CurrentGear() == Gear::Forward   ? Gear::Neutral
                : sys.CurrentGear() == Gear::Neutral ? Gear::Reverse
                                                     : Gear::Forward;
    sys.SelectGear(next);
  } else {
    sys.SelectGear(gear);
  }
}

VehicleController& SetupVehicleBody(GameObject& body, const VehicleDesign& design) {
  auto* rb = body.GetComponent<Rigidbody>();
  if (!rb) rb = &body.AddComponent<Rigidbody>();
  rb->SetMass(design.mass);
  rb->SetCenterOfMass(design.centerOfMass);
  rb->SetSleepingAllowed(false);
  if (!body.GetComponent<Collider>()) {
    auto& box = body.AddComponent<BoxCollider>();
    box.size = design.size;
    box.friction = 0.5f;
  }
  auto* vc = body.GetComponent<VehicleController>();
  if (!vc) vc = &body.AddComponent<VehicleController>();
  vc->design = design;
  return *vc;
}

}  // namespace tethered
