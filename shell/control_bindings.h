#pragma once
// Which keys and pad buttons drive: two keys and two pad buttons for each driving action, kept
// in the preferences ("bindGasKey1", "bindGasPad2", ...; a key by its stored name,
// platform/keys.h, a pad button by PadButtonName, "none" for an empty slot). The menus' own
// keys never move: the arrows (and WASD) move the focus ring, Enter and the pad's A press, Escape
// and B go back, so no binding can shut a player out of a page. Those keys and buttons that only
// ever mean the menus (Escape, Enter, B, Back, Guide) cannot be bound.
//
// A binding is changed by waiting: the controls page asks for the next key or pad button, and
// the app's input hands it here before anything else sees it. A key already bound elsewhere
// swaps with the slot being changed, so no action loses its key without the player seeing it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/gamepad.h"

namespace tethered {

enum class DriveAction { Gas, Brake, Left, Right, GearUp, GearDown, Pause };
inline constexpr int kDriveActionCount = 7;
enum class BindSlot { Key1, Key2, Pad1, Pad2 };
inline constexpr int kBindSlotCount = 4;
inline constexpr bool IsKeySlot(BindSlot s) { return s == BindSlot::Key1 || s == BindSlot::Key2; }

class ControlBindings : public EngineSystem {
 public:
  static constexpr std::string_view kNone = "none";

  explicit ControlBindings(Engine& engine);
  static ControlBindings& Of(Engine& engine) { return engine.Get<ControlBindings>(); }

  static std::string_view ActionName(DriveAction a);  // "Gas", "GearUp": the keys' middle
  static std::string_view Caption(DriveAction a);     // "GAS", "GEAR UP": as the page shows it
  static std::string_view SlotName(BindSlot s);       // "Key1", "Pad2"
  static std::optional<DriveAction> ActionNamed(std::string_view name);
  static std::optional<BindSlot> SlotNamed(std::string_view name);
  static std::string PrefKey(DriveAction a, BindSlot s);  // "bindGasKey1"
  // Today's keys: the arrows and WASD, the triggers and the d-pad, the shoulders and start; E and
  // Q shift gear, P pauses.
  static std::string_view Default(DriveAction a, BindSlot s);
  // True for a stored key name or pad button name that a slot of that kind cannot take.
  static bool Reserved(BindSlot s, std::string_view name);

  // The slot's stored form: a key name, a pad button name or kNone.
  const std::string& Bound(DriveAction a, BindSlot s) const { return slots_[Index(a, s)]; }
  // The action a key (by its stored name) or a pad button drives, if any.
  std::optional<DriveAction> KeyAction(std::string_view code) const;
  std::optional<DriveAction> PadAction(PadButton b) const;
  bool PadBound(DriveAction a, PadButton b) const;

  // Binds and stores; a key or button bound elsewhere swaps with this slot's old one. Says
  // what happened in Message(). False when nothing changed (refused, or already so).
  bool Bind(DriveAction a, BindSlot s, std::string_view name);
  // Every slot back to its default, stored together.
  void ResetAll();

  // The wait for the player's next key or button, for one slot.
  void BeginWait(DriveAction a, BindSlot s);
  void CancelWait();
  bool Waiting() const { return waiting_.has_value(); }
  std::optional<std::pair<DriveAction, BindSlot>> WaitingFor() const { return waiting_; }
  // A key pressed (not a repeat) while waiting: binds it to a key slot, Escape cancels. True
  // when the key was taken, which while waiting every key is.
  bool OfferKey(std::string_view code);
  // A pad button pressed while waiting for a pad slot: binds it; B, Back and Guide cancel. False
  // while waiting for a key: the pad goes on working the page.
  bool OfferPad(PadButton b);

  // The last outcome, in words for the page.
  const std::string& Message() const { return message_; }
  // Grows with every change a page would show.
  int Version() const { return version_; }

 private:
  static size_t Index(DriveAction a, BindSlot s) {
    return static_cast<size_t>(a) * kBindSlotCount + static_cast<size_t>(s);
  }
  void Load();
  std::string Describe(DriveAction a, BindSlot s, std::string_view name) const;
  void Say(std::string text);

  Engine& engine_;
  std::array<std::string, kDriveActionCount * kBindSlotCount> slots_;
  std::optional<std::pair<DriveAction, BindSlot>> waiting_;
  std::string message_;
  int version_ = 0;
};

}  // namespace tethered
