/*
 * Starts a private Xvfb server and, if asked, a window manager on it, then watches and drives that
 * screen through Xlib and XTest. The constructor learns the display number through a pipe, opens
 * one connection and has StartManager wait until the manager handles windows; a failure on the way
 * leaves ok_ false and the reason in why_. Lookups and input then share that connection without
 * checking it, so they need Ok() to be true. Windows are searched by title afresh on every call.
 */
#include "tests/runtime_window/x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace tethered::testing {
namespace {

Display* D(void* p) { return static_cast<Display*>(p); }

// Starts a program with its output thrown away; `display` replaces DISPLAY when given. Open
// descriptors that are not close-on-exec go with it.
pid_t Spawn(const std::vector<std::string>& args, const std::string& display, std::string& why) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  // The caller's own DISPLAY is dropped even when no replacement is given, so the child can't end
  // up on the desktop the tests run from.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  // Pointers are taken only once env is complete: a later push_back could move the strings and
  // leave them dangling.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so the message is built from err and not from
  // errno.
  if (err != 0) {
    why = args[0] + " could not be started (" + std::strerror(err) + ")";
    return -1;
  }
  return pid;
}

// Waits until the child has ended, so no zombie is left, and clears pid so that a second call does
// nothing.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

// A true result has also reaped the child: its pid may be reused, so the caller must forget it and
// not pass it to Stop.
bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Gives 0 when the property is missing or is not exactly one window id. Xlib hands over 32-bit
// format items as unsigned longs, whatever the size of a long, hence the cast below.
Window WindowProperty(Display* d, Window of, Atom name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  if (XGetWindowProperty(d, of, name, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_WINDOW && count == 1 && data)
    found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return found;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A manager counts as running when the root's property names a window whose own property names
// itself. The root's entry can outlive its window, and reading from a window that is gone raises
// an X error, which by default ends the process. The first XSync leaves earlier errors to the
// previous handler, the second collects ours before that handler returns.
bool ManagerRuns(Display* d) {
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const Window root = DefaultRootWindow(d);
  XSync(d, False);
  auto* previous = XSetErrorHandler(IgnoreXError);
  const Window wm = WindowProperty(d, root, check);
  const bool runs = wm && WindowProperty(d, wm, check) == wm;
  XSync(d, False);
  XSetErrorHandler(previous);
  return runs;
}

// Depth first, a window before its children; the first exact match wins, and 0 means none.
Window Search(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = title == name;
    XFree(name);
    if (match) return w;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = Search(d, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

// Counts the zero bits below the mask's lowest set bit: 0xff00 gives 8. An empty mask gives 0
// instead of looping forever.
int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

}  // namespace

const char* ManagerName(Manager m) {
  switch (m) {
    case Manager::Absent:
      return "no window manager";
    case Manager::Openbox:
      return "openbox";
    case Manager::Pretender:
      return "a manager that only says it does full screen";
  }
  return "?";
}

std::string Describe(const ScreenRect& r) {
  // A negative number brings its own minus sign, so only the others get a plus: x -5, y 10 at 640
  // by 480 reads "640x480-5+10".
  return std::to_string(r.w) + "x" + std::to_string(r.h) + (r.x < 0 ? "" : "+") +
         std::to_string(r.x) + (r.y < 0 ? "" : "+") + std::to_string(r.y);
}

XScreen::XScreen(int width, int height, Manager manager) {
  int fds[2];
  if (pipe(fds) != 0) {
    why_ = "no pipe";
    return;
  }
  // Only the read end is closed in the child; the server must inherit the write end, whose number
  // it gets as an argument.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  // The server picks a free display itself and writes its number once it takes clients.
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                   "-noreset"},
                  "", why_);
  // With our copy of the write end closed, a server that dies early gives end of file at once
  // instead of a full wait.
  close(fds[1]);
  std::string number;
  if (server_ > 0) {
    // Each byte may take up to 20 s. Reading stops at the newline, so "99" and a newline become
    // display ":99".
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  }
  close(fds[0]);
  if (server_ <= 0) return;
  if (number.empty()) {
    why_ = "Xvfb did not start";
    return;
  }
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) {
    why_ = "cannot open the display " + name_;
    return;
  }
  ok_ = StartManager(manager);
}

bool XScreen::StartManager(Manager manager) {
  Display* d = D(display_);
  if (manager == Manager::Openbox) {
    manager_ = Spawn({"openbox", "--sm-disable"}, name_, why_);
    if (manager_ <= 0) return false;
    // Up to 1000 waits of 10 ms, about 10 s, cut short if the process ends.
    for (int i = 0; i < 1000 && !ManagerRuns(d); ++i) {
      if (Exited(manager_)) {
        // Exited has already reaped it, so the destructor must not signal this pid.
        manager_ = -1;
        why_ = "openbox ended at start";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // another program's start
    }
    if (!ManagerRuns(d)) {
      why_ = "openbox did not take the screen";
      return false;
    }
    // It names itself before it is ready for windows: one of our own, shown and put into a
    // frame, says it takes them now. A window shown too early is not framed; another is tried.
    bool framed = false;
    // Up to 50 probes, each watched for about 0.2 s, so roughly 10 s in all.
    for (int attempt = 0; attempt < 50 && !framed; ++attempt) {
      const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
      // Selected before mapping, so that the ReparentNotify sent when the manager frames the probe
      // can't be missed.
      XSelectInput(d, probe, StructureNotifyMask);
      XMapWindow(d, probe);
      for (int i = 0; i < 20 && !framed; ++i) {
        XSync(d, False);
        while (!framed && XPending(d)) {
          XEvent ev;
          XNextEvent(d, &ev);
          framed = ev.type == ReparentNotify;
        }
        if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      XDestroyWindow(d, probe);
      XSync(d, False);
    }
    if (!framed) why_ = "openbox did not take a window";
    return framed;
  }
  if (manager == Manager::Pretender) {
    const Window root = DefaultRootWindow(d);
    pretender_ = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const Window self = pretender_;
    // Both the root and the window name the window, the same pair of entries that ManagerRuns
    // looks for.
    for (Window on : {root, self})
      XChangeProperty(d, on, check, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&self), 1);
    // Full screen is announced as supported, but nothing here answers a request for it.
    const Atom offered[] = {XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False),
                            XInternAtom(d, "_NET_WM_STATE", False),
                            XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False)};
    XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 3);
    XSync(d, False);
  }
  return true;
}

XScreen::~XScreen() {
  // The connection closes while the server still lives, since Xlib ends the process when it loses
  // its server. The manager is stopped before the server for the same order of dependence.
  if (display_) XCloseDisplay(D(display_));
  Stop(manager_);
  Stop(server_);
}

unsigned long XScreen::FindId(const std::string& title) {
  return Search(D(display_), DefaultRootWindow(D(display_)), title);
}

std::optional<ScreenRect> XScreen::FindWindow(const std::string& title) {
  Display* d = D(display_);
  const Window w = FindId(title);
  XWindowAttributes a{};
  // IsViewable also requires every ancestor to be mapped, so a window inside a hidden frame counts
  // as not shown.
  if (!w || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // The attributes give a position relative to the parent, which is the frame when managed.
  // Translating the window's own corner gives screen coordinates: a frame at 100,100 holding it at
  // 1,20 yields 101,120.
  XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child);
  return ScreenRect{x, y, a.width, a.height};
}

Rgb XScreen::Pixel(int x, int y) {
  Display* d = D(display_);
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  // -1 can't be a real channel value, so a failed read is not mistaken for black.
  if (!img) return {-1, -1, -1};
  const unsigned long p = XGetPixel(img, 0, 0);
  // Masking and shifting brings each channel down to its own range: 0x336699 with a red mask of
  // 0xff0000 gives 0x33, or 51.
  const Rgb c{static_cast<int>((p & img->red_mask) >> Shift(img->red_mask)),
              static_cast<int>((p & img->green_mask) >> Shift(img->green_mask)),
              static_cast<int>((p & img->blue_mask) >> Shift(img->blue_mask))};
  XDestroyImage(img);
  return c;
}

void XScreen::Click(int x, int y) {
  Display* d = D(display_);
  // Button events carry no position and land where the pointer is, so the move comes first.
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  // Returns once the server has processed the events; the program under test may not have reacted
  // yet.
  XSync(d, False);
}

void XScreen::Key(const std::string& title, const char* key, const char* modifier) {
  Display* d = D(display_);
  // Focus is set directly because without a manager nobody else would give it. If no window has
  // the title, the key goes to whichever holds the focus already.
  if (const Window w = FindId(title)) XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
  const KeyCode k = XKeysymToKeycode(d, XStringToKeysym(key));
  const KeyCode m = modifier ? XKeysymToKeycode(d, XStringToKeysym(modifier)) : 0;
  // Keycode 0 means no such key, so the modifier is then left out. Otherwise it goes down before
  // the key and up after it.
  if (m) XTestFakeKeyEvent(d, m, True, CurrentTime);
  XTestFakeKeyEvent(d, k, True, CurrentTime);
  XTestFakeKeyEvent(d, k, False, CurrentTime);
  if (m) XTestFakeKeyEvent(d, m, False, CurrentTime);
  XSync(d, False);
}

}  // namespace tethered::testing
