#pragma once
// What the X server itself says about a window. SDL takes a switch to full screen as done
// whether or not a window manager carried it out (and without one nothing does), so after a
// switch its sizes can be a guess; these are what is really on the screen. Off X (Wayland, the
// browser) every answer is "not on X".
struct SDL_Window;

namespace tethered {

struct XWindowGeometry {
  int x = 0, y = 0;  // the window's top-left corner on its screen
  int width = 0, height = 0;
};

// Whether the window is an X window (SDL's X11 video driver).
bool OnX11(SDL_Window* window);
// The window's place and size on its screen; false when it is not on X.
bool QueryXGeometry(SDL_Window* window, XWindowGeometry& out);
// Whether a window manager runs on the window's screen that says it makes windows full screen
// (the desktop hints _NET_SUPPORTING_WM_CHECK and _NET_WM_STATE_FULLSCREEN); false off X.
bool XManagerOffersFullScreen(SDL_Window* window);

}  // namespace tethered
