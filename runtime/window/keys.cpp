#include "platform/keys.h"

#include <SDL2/SDL.h>

#include <atomic>

namespace tethered {

namespace {
std::atomic<bool> g_keyboard{true};
}  // namespace

std::string KeyNamed(std::string_view name) {
  if (name.empty()) return {};
  const std::string text(name);
  const SDL_Scancode code = SDL_GetScancodeFromName(text.c_str());
  if (code == SDL_SCANCODE_UNKNOWN) return {};
  const char* canonical = SDL_GetScancodeName(code);
  return canonical ? std::string(canonical) : std::string();
}

std::string KeyLabel(std::string_view name) {
  const std::string text(name);
  // The layout is known once the video side is up; before, SDL's keymap is empty.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return text;
  const SDL_Scancode code = SDL_GetScancodeFromName(text.c_str());
  if (code == SDL_SCANCODE_UNKNOWN) return text;
  const char* label = SDL_GetKeyName(SDL_GetKeyFromScancode(code));
  return label && *label ? std::string(label) : text;
}

bool KeyboardPresent() { return g_keyboard.load(); }
void SetKeyboardPresent(bool present) { g_keyboard.store(present); }

}  // namespace tethered
