/*
 * Keeps a table of 28 slots, seven driving actions by four slots, that turns a key or pad button
 * into an action. The constructor fills it from the preferences and settles refused or clashing
 * entries in memory only. Bind and ResetAll write the preferences first and touch the table only
 * when that succeeds, so a failed write leaves the old controls working. After BeginWait, OfferKey
 * and OfferPad pass what the player presses to Bind. Changes, refusals and waits are reported
 * through Say, which also raises the version a page can compare.
 */
#include "shell/control_bindings.h"

#include <set>

#include "platform/keys.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace tethered {

namespace {

// The name becomes part of the preference key, so changing one would orphan the bindings stored
// under it; the caption appears only in messages and on the page.
struct ActionInfo {
  std::string_view name, caption;
  std::array<std::string_view, kBindSlotCount> defaults;
};

// Rows follow the order of DriveAction and the defaults that of BindSlot, because both enums are
// cast straight to indexes here. No key or button appears twice, so defaults cannot clash with one
// another, only with a stored choice.
constexpr ActionInfo kActions[kDriveActionCount] = {
    {"Gas", "GAS", {"Up", "W", "righttrigger", "dpup"}},
    {"Brake", "BRAKE", {"Down", "S", "lefttrigger", "dpdown"}},
    {"Left", "LEFT", {"Left", "A", "dpleft", ControlBindings::kNone}},
    {"Right", "RIGHT", {"Right", "D", "dpright", ControlBindings::kNone}},
    {"GearUp", "GEAR UP", {"E", ControlBindings::kNone, "rightshoulder", ControlBindings::kNone}},
    {"GearDown",
     "GEAR DOWN",
     {"Q", ControlBindings::kNone, "leftshoulder", ControlBindings::kNone}},
    {"Pause", "PAUSE", {"P", ControlBindings::kNone, "start", ControlBindings::kNone}},
};
// In BindSlot order. These endings are also what IsControlBindingKey looks for, so the two must
// change together.
constexpr std::string_view kSlotNames[kBindSlotCount] = {"Key1", "Key2", "Pad1", "Pad2"};

// The menus' own (going back and pressing, whatever else is bound), and the window's full-screen
// key, which the game never hears.
constexpr std::string_view kMenuKeys[] = {"Escape", "Return", "Keypad Enter", "AC Back", "F11"};
constexpr std::string_view kMenuButtons[] = {"b", "back", "guide"};

// The stored form of a name for a slot of that kind, or empty when it is none.
std::string Canonical(BindSlot s, std::string_view name) {
  // An empty slot is valid for keys and pad buttons alike, so this comes before either lookup.
  if (name == ControlBindings::kNone) return std::string(name);
  if (IsKeySlot(s)) return KeyNamed(name);
  return PadButtonNamed(name) ? std::string(name) : std::string();
}

// Key1 and Key2 share one pool of names, Pad1 and Pad2 another; a swap never carries a key name
// into a pad slot.
bool SameKind(BindSlot a, BindSlot b) { return IsKeySlot(a) == IsKeySlot(b); }

}  // namespace

ControlBindings::ControlBindings(Engine& engine) : engine_(engine) { Load(); }

std::string_view ControlBindings::ActionName(DriveAction a) {
  return kActions[static_cast<size_t>(a)].name;
}
std::string_view ControlBindings::Caption(DriveAction a) {
  return kActions[static_cast<size_t>(a)].caption;
}
std::string_view ControlBindings::SlotName(BindSlot s) {
  return kSlotNames[static_cast<size_t>(s)];
}

// Matches the exact name, not the caption: "GearUp" is found, "GEAR UP" is not.
std::optional<DriveAction> ControlBindings::ActionNamed(std::string_view name) {
  for (int i = 0; i < kDriveActionCount; ++i)
    if (kActions[i].name == name) return static_cast<DriveAction>(i);
  return std::nullopt;
}
std::optional<BindSlot> ControlBindings::SlotNamed(std::string_view name) {
  for (int i = 0; i < kBindSlotCount; ++i)
    if (kSlotNames[i] == name) return static_cast<BindSlot>(i);
  return std::nullopt;
}

std::string ControlBindings::PrefKey(DriveAction a, BindSlot s) {
  return "bind" + std::string(ActionName(a)) + std::string(SlotName(s));
}

std::string_view ControlBindings::Default(DriveAction a, BindSlot s) {
  return kActions[static_cast<size_t>(a)].defaults[static_cast<size_t>(s)];
}

// Compares exact text, so the name must already be in its stored form; Load and Bind run Canonical
// first.
bool ControlBindings::Reserved(BindSlot s, std::string_view name) {
  if (IsKeySlot(s)) {
    for (auto k : kMenuKeys)
      if (k == name) return true;
    return false;
  }
  for (auto b : kMenuButtons)
    if (b == name) return true;
  return false;
}

void ControlBindings::Load() {
  Prefs& prefs = engine_.Get<Prefs>();
  Log& log = engine_.Get<Log>();
  // Two passes: what the store says first, so a hand-edited store's own choice wins over a
  // default it collides with; then the defaults fill what is left where they are still free.
  std::set<std::string> taken[2];  // keys, pad buttons
  // Marks the slots settled by the first pass, with the same indexing as slots_. A refused entry
  // stays false and so gets its default in the second pass.
  std::array<bool, kDriveActionCount * kBindSlotCount> set{};
  for (int a = 0; a < kDriveActionCount; ++a)
    for (int s = 0; s < kBindSlotCount; ++s) {
      const auto action = static_cast<DriveAction>(a);
      const auto slot = static_cast<BindSlot>(s);
      const std::string key = PrefKey(action, slot);
      if (!prefs.HasKey(key)) continue;
      const std::string stored = prefs.GetString(key);
      const std::string name = Canonical(slot, stored);
      std::string why;
      // The order matters: an empty name must be caught before the Reserved and duplicate checks.
      // Of two actions storing the same key, the earlier in DriveAction order keeps it. "none" may
      // repeat, since many slots can be empty.
      if (stored.empty())
        why = "holds no name (a number, or nothing)";
      else if (name.empty())
        why = "\"" + stored + "\" is no " + (IsKeySlot(slot) ? "key" : "pad button");
      else if (Reserved(slot, name))
        why = "\"" + stored + "\" belongs to the menus";
      else if (name != kNone && taken[IsKeySlot(slot) ? 0 : 1].count(name))
        why = "\"" + stored + "\" is bound to another action already";
      if (!why.empty()) {
        log.Warning("controls: " + key + " " + why + "; " + std::string(Caption(action)) +
                    " keeps its default " + std::string(Default(action, slot)));
        continue;
      }
      if (name != kNone) taken[IsKeySlot(slot) ? 0 : 1].insert(name);
      slots_[Index(action, slot)] = name;
      set[Index(action, slot)] = true;
    }
  for (int a = 0; a < kDriveActionCount; ++a)
    for (int s = 0; s < kBindSlotCount; ++s) {
      const auto action = static_cast<DriveAction>(a);
      const auto slot = static_cast<BindSlot>(s);
      if (set[Index(action, slot)]) continue;
      std::string name(Default(action, slot));
      auto& used = taken[IsKeySlot(slot) ? 0 : 1];
      // insert reports false when the name is taken. With "P" stored for Gas Key1, Pause's own
      // default "P" is refused here and its Key1 becomes "none".
      if (name != kNone && !used.insert(name).second) {
        log.Warning("controls: " + std::string(Caption(action)) + "'s default " + name +
                    " is bound to another action; its slot " + PrefKey(action, slot) +
                    " stays empty");
        name = kNone;
      }
      slots_[Index(action, slot)] = name;
    }
}

std::optional<DriveAction> ControlBindings::KeyAction(std::string_view code) const {
  // Empty slots hold "none", so without this check that word would match the first empty key slot;
  // with the defaults, that of GearUp.
  if (code.empty() || code == kNone) return std::nullopt;
  for (int a = 0; a < kDriveActionCount; ++a)
    for (BindSlot s : {BindSlot::Key1, BindSlot::Key2})
      if (slots_[Index(static_cast<DriveAction>(a), s)] == code) return static_cast<DriveAction>(a);
  return std::nullopt;
}

std::optional<DriveAction> ControlBindings::PadAction(PadButton b) const {
  for (int a = 0; a < kDriveActionCount; ++a)
    if (PadBound(static_cast<DriveAction>(a), b)) return static_cast<DriveAction>(a);
  return std::nullopt;
}

// Either pad slot counts, so by default both "righttrigger" and "dpup" answer for Gas.
bool ControlBindings::PadBound(DriveAction a, PadButton b) const {
  const std::string_view name = PadButtonName(b);
  return slots_[Index(a, BindSlot::Pad1)] == name || slots_[Index(a, BindSlot::Pad2)] == name;
}

// Wording for messages only; comparisons and storage use the stored name.
std::string ControlBindings::Describe(DriveAction, BindSlot s, std::string_view name) const {
  if (name == kNone) return "nothing";
  if (IsKeySlot(s)) return KeyLabel(name);
  if (auto b = PadButtonNamed(name)) return engine_.Get<GamepadSystem>().Label(*b);
  return std::string(name);
}

// Raises the version even when a binding was refused, because the message itself is something the
// page shows.
void ControlBindings::Say(std::string text) {
  message_ = std::move(text);
  ++version_;
}

bool ControlBindings::Bind(DriveAction a, BindSlot s, std::string_view given) {
  const std::string name = Canonical(s, given);
  const std::string what(Caption(a));
  // "none" is refused too, so a slot can't be emptied by asking for it; it becomes empty here only
  // by a swap with an empty slot.
  if (name.empty() || name == kNone) {
    Say(given.empty()
            ? std::string("That key has no name the game can keep: choose another")
            : "\"" + std::string(given) + "\" is no " + (IsKeySlot(s) ? "key" : "pad button"));
    return false;
  }
  if (Reserved(s, name)) {
    Say(Describe(a, s, name) + " stays with the menus: choose another");
    return false;
  }
  // A copy, not a reference: the slot is overwritten below before its old name goes to the holder.
  const std::string old = slots_[Index(a, s)];
  if (old == name) {
    Say(what + " already has " + Describe(a, s, name));
    return false;
  }
  // Where the key is now, if anywhere: it swaps with this slot's old one.
  std::optional<std::pair<DriveAction, BindSlot>> holder;
  for (int oa = 0; oa < kDriveActionCount && !holder; ++oa)
    for (int os = 0; os < kBindSlotCount; ++os) {
      const auto oAction = static_cast<DriveAction>(oa);
      const auto oSlot = static_cast<BindSlot>(os);
      // Looks through both slots of the same kind, this action's other one included. With the
      // defaults, giving Gas Key1 "Down" finds Brake Key1, which then receives "Up".
      if (SameKind(s, oSlot) && slots_[Index(oAction, oSlot)] == name) {
        holder = {oAction, oSlot};
        break;
      }
    }
  // Both halves of a swap go to the store in one call, and slots_ changes only after it succeeds,
  // so a failure leaves the running game on its old controls.
  PrefWrites writes{{PrefKey(a, s), name}};
  if (holder) writes.emplace_back(PrefKey(holder->first, holder->second), old);
  if (!engine_.Get<Prefs>().SetAll(writes)) {
    Say("Could not store the change: " + what + " keeps " + Describe(a, s, old));
    return false;
  }
  slots_[Index(a, s)] = name;
  if (holder) {
    slots_[Index(holder->first, holder->second)] = old;
    const std::string other(Caption(holder->first));
    if (holder->first == a)
      Say(what + ": " + Describe(a, s, name) + " and " + Describe(a, s, old) + " swapped places");
    else
      Say(Describe(a, s, name) + " moved from " + other + " to " + what + "; " + other +
          " now has " + Describe(a, s, old));
  } else {
    Say(what + " now has " + Describe(a, s, name));
  }
  return true;
}

void ControlBindings::ResetAll() {
  PrefWrites writes;
  for (int a = 0; a < kDriveActionCount; ++a)
    for (int s = 0; s < kBindSlotCount; ++s) {
      const auto action = static_cast<DriveAction>(a);
      const auto slot = static_cast<BindSlot>(s);
      // Defaults are written out as values, "none" included, so the next Load reads them as stored
      // choices.
      writes.emplace_back(PrefKey(action, slot), std::string(Default(action, slot)));
    }
  // The wait ends even if the store then refuses the write.
  waiting_.reset();
  if (!engine_.Get<Prefs>().SetAll(writes)) {
    Say("Could not store the defaults");
    return;
  }
  for (int a = 0; a < kDriveActionCount; ++a)
    for (int s = 0; s < kBindSlotCount; ++s)
      slots_[Index(static_cast<DriveAction>(a), static_cast<BindSlot>(s))] =
          Default(static_cast<DriveAction>(a), static_cast<BindSlot>(s));
  Say("Every control is back to its default");
}

void ControlBindings::BeginWait(DriveAction a, BindSlot s) {
  // Replaces any wait already under way; there is only ever one.
  waiting_ = {a, s};
  const std::string what(Caption(a));
  if (IsKeySlot(s))
    Say("Press a key for " + what + " (Esc cancels)");
  else
    Say("Press a pad button for " + what + " (B cancels)");
}

void ControlBindings::CancelWait() {
  if (!waiting_) return;
  waiting_.reset();
  Say("Nothing changed");
}

bool ControlBindings::OfferKey(std::string_view code) {
  if (!waiting_) return false;
  // Tested before the kind of slot, so Escape also cancels a wait for a pad button.
  if (code == "Escape" || code == "AC Back") {
    CancelWait();
    return true;
  }
  // A copy of the pair, so it stays valid after waiting_ is reset. Bind also returns false when
  // the slot already has this key; the Bound comparison ends the wait in that case, while a
  // refusal or failed write leaves it open.
  const auto [a, s] = *waiting_;
  if (!IsKeySlot(s)) {
    Say("Waiting for a pad button for " + std::string(Caption(a)) + " (Esc cancels)");
    return true;
  }
  // A refused key keeps the wait, so the player can press another at once.
  if (Bind(a, s, code) || Bound(a, s) == KeyNamed(code)) waiting_.reset();
  return true;
}

bool ControlBindings::OfferPad(PadButton b) {
  if (!waiting_ || IsKeySlot(waiting_->second)) return false;
  const std::string_view name = PadButtonName(b);
  // Pad1 stands for either pad slot here, as Reserved looks only at the kind. The check precedes
  // Bind so that a menu button cancels instead of being refused.
  if (Reserved(BindSlot::Pad1, name)) {
    CancelWait();
    return true;
  }
  const auto [a, s] = *waiting_;
  if (Bind(a, s, name) || Bound(a, s) == name) waiting_.reset();
  return true;
}

}  // namespace tethered
