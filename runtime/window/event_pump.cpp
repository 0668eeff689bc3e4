/*
 * Drains SDL's queue once per call and sorts it: window events fill the returned news, full-screen
 * keys are counted, and the rest goes to the input map. The news starts blank on every call, so an
 * unset value means nothing was heard this time.
 */
#include "runtime/window/event_pump.h"

namespace tethered {

namespace {

bool FullScreenKey(const SDL_KeyboardEvent& k) {
  return k.keysym.scancode == SDL_SCANCODE_F11 ||
         (k.keysym.scancode == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT));
}

void WindowEvent(const SDL_WindowEvent& w, WindowNews& news, const std::function<void()>& resized) {
  switch (w.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      // SDL can send both of these events for one resize, so the callback may run twice; an empty
      // one is skipped because calling it would throw.
      if (resized) resized();
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      news.focused = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      news.focused = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      news.minimised = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      news.minimised = false;
      break;
    default:
      break;
  }
}

}  // namespace

WindowNews PumpEvents(InputMap& input, const std::function<void()>& resized) {
  WindowNews news;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        news.quit = true;
        // News gathered before the quit is still returned, while later events stay in the queue.
        return news;
      case SDL_WINDOWEVENT:
        WindowEvent(ev.window, news, resized);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (FullScreenKey(ev.key)) {
          // The window's own key: the game never hears it.
          if (ev.type == SDL_KEYDOWN && !ev.key.repeat) ++news.fullScreenToggles;
          break;
        }
        input.Handle(ev);
        break;
      default:
        input.Handle(ev);
        break;
    }
  }
  return news;
}

}  // namespace tethered
