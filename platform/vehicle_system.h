#pragma once
// The per-engine state of the driving controls and the game's hooks into the vehicle package.
#include <functional>
#include <memory>

#include "platform/engine.h"

namespace tethered {

enum class Gear { Forward, Neutral, Reverse };
enum class DriveKind { Gas, Brake, Left, Right };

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
  // Whether the player may drive now (the driving controls are on show); empty: always. Every
  // input path (buttons, keys, scripts) meets here: while it says no, the player's controls give
  // nothing and no press reaches enableAiControls.
  std::function<bool()> playerMayDrive;
};

struct KeyboardDriveInput {
  bool gas = false, brake = false, left = false, right = false;
};

// Controls that say how far, not only whether: a pad's triggers and stick, a tilted phone.
struct AnalogDriveInput {
  float gas = 0;    // 0..1
  float brake = 0;  // 0..1
  float steer = 0;  // -1 left .. 1 right
  bool operator==(const AnalogDriveInput&) const = default;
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
  static VehicleSystem& Of(Engine& engine) { return engine.Get<VehicleSystem>(); }

  VehicleHooks hooks;

  // An on-screen control held or released; presses of one kind are counted.
  void PressControl(DriveKind kind, bool down);
  // The keys held this frame (the app calls this every frame); a key going down counts as a
  // press on a driving control.
  void SetKeyboardInput(const KeyboardDriveInput& keys);
  // The analog controls this frame (the app calls this every frame a pad or tilt is in use);
  // pressing a pedal or turning past a small threshold counts as a press on a driving control.
  void SetAnalogInput(const AnalogDriveInput& analog);
  void SelectGear(Gear gear);  // also tells the game through setReverse
  Gear CurrentGear() const;
  // Everything together: the on/off controls (buttons, keys) count fully while held, beside the
  // analog ones (the larger pedal wins; a held steering key or button wins over the stick).
  float Gas() const;  // 0..1
  float Brake() const;
  float Steer() const;  // -1..1
  // The on/off part alone: 1 while a finger or a key holds a control of this kind, else 0 (and
  // 0 while the player may not drive).
  float OnOff(DriveKind kind) const;
  // The analog part alone; all zero while the player may not drive.
  AnalogDriveInput Analog() const;
  // A control of this kind is held: by a finger on it, by its key or by the analog controls
  // beyond their thresholds.
  bool Held(DriveKind kind) const;
  void ReleaseAll();

  void BeforeSceneUnload(Engine& engine) override;

  // Called by the driving controls on any press.
  void NotifyControlPressed();
  bool PlayerMayDrive() const;  // hooks.playerMayDrive, true when unset
  vehicle::SystemImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<vehicle::SystemImpl> impl_;
};

}  // namespace tethered
