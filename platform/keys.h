#pragma once
// Keyboard keys by name, as the game stores them: SDL's scancode names, which name a key by its
// place on the keyboard as a US layout labels it ("W", "Up", "Left Shift", "Keypad 8"), so a
// stored key stays the same physical key whatever layout the player switches to. What the key
// shows on the layout in use is its label.
#include <string>
#include <string_view>

namespace tethered {

// The stored form of a key's name (any case), or empty when no key is called that.
std::string KeyNamed(std::string_view name);
// What the key carries on the layout in use ("Z" for "W" on a French keyboard); the name itself
// before a window is open.
std::string KeyLabel(std::string_view name);

// Whether the player may have a keyboard: true on a desktop; in a browser, whether it has a
// fine pointer (a mouse or trackpad), so false on a phone or tablet, where the controls page
// offers only the pad's buttons.
bool KeyboardPresent();
void SetKeyboardPresent(bool present);

}  // namespace tethered
