#include "platform/keys.h"

#include <SDL2/SDL.h>

#include <atomic>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tethered {

namespace {

// -1 until set or first asked.
std::atomic<int> g_keyboard{-1};

bool GuessKeyboard() {
#ifdef __EMSCRIPTEN__
  // A browser cannot see a keyboard; a fine pointer (a mouse or trackpad) stands for a desktop,
  // and a phone's or tablet's finger alone for none.
  return EM_ASM_INT({
           return (typeof matchMedia == 'function' && matchMedia('(any-pointer: fine)').matches)
                      ? 1
                      : 0;
         }) != 0;
#else
  return true;
#endif
}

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

bool KeyboardPresent() {
  int known = g_keyboard.load();
  if (known < 0) {
    known = GuessKeyboard() ? 1 : 0;
    g_keyboard.store(known);
  }
  return known != 0;
}

void SetKeyboardPresent(bool present) { g_keyboard.store(present ? 1 : 0); }

}  // namespace tethered
