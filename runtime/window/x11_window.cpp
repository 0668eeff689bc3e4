#include "runtime/window/x11_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(TETHERED_X11) && defined(SDL_VIDEO_DRIVER_X11)
#define TETHERED_HAS_X11 1
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace tethered {

#ifdef TETHERED_HAS_X11

namespace {

bool XHandles(SDL_Window* window, Display*& display, Window& xwindow) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return display && xwindow;
}

// A window named in another program's property may be gone; asking about it must not end the
// game the way Xlib's default error handler would.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class XErrorsIgnored {
 public:
  explicit XErrorsIgnored(Display* d) : d_(d) {
    XSync(d_, False);
    previous_ = XSetErrorHandler(IgnoreXError);
  }
  ~XErrorsIgnored() {
    XSync(d_, False);
    XSetErrorHandler(previous_);
  }
  XErrorsIgnored(const XErrorsIgnored&) = delete;
  XErrorsIgnored& operator=(const XErrorsIgnored&) = delete;

 private:
  Display* d_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// The window a window-valued property of `of` names, or None.
Window WindowProperty(Display* d, Window of, Atom name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = None;
  if (XGetWindowProperty(d, of, name, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data)
    found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return found;
}

bool ListsAtom(Display* d, Window of, Atom list, Atom wanted) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, of, list, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_ATOM && format == 32 && data) {
    // Format 32 properties come back as longs, whatever the size of an atom.
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
  }
  if (data) XFree(data);
  return found;
}

}  // namespace

bool OnX11(SDL_Window* window) {
  Display* d = nullptr;
  Window w = None;
  return XHandles(window, d, w);
}

bool QueryXGeometry(SDL_Window* window, XWindowGeometry& out) {
  Display* d = nullptr;
  Window w = None;
  if (!XHandles(window, d, w)) return false;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return false;
  int x = 0, y = 0;
  Window child = None;
  XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child);
  out = {x, y, a.width, a.height};
  return true;
}

bool XManagerOffersFullScreen(SDL_Window* window) {
  Display* d = nullptr;
  Window w = None;
  if (!XHandles(window, d, w)) return false;
  // Atoms nobody has made yet cannot have been set by a window manager.
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  const Atom supported = XInternAtom(d, "_NET_SUPPORTED", True);
  const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", True);
  if (check == None || supported == None || fullscreen == None) return false;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return false;
  XErrorsIgnored quiet(d);
  // A manager that has gone leaves its window named on the root; a live one names itself on it.
  const Window wm = WindowProperty(d, a.root, check);
  if (wm == None || WindowProperty(d, wm, check) != wm) return false;
  return ListsAtom(d, a.root, supported, fullscreen);
}

#else

bool OnX11(SDL_Window*) { return false; }
bool QueryXGeometry(SDL_Window*, XWindowGeometry&) { return false; }
bool XManagerOffersFullScreen(SDL_Window*) { return false; }

#endif

}  // namespace tethered
