#pragma once
// A private X screen for window tests: an Xvfb of a chosen size, with or without a window
// manager, and the means to look at it and to press keys and buttons on it as a player would.
// Kept apart from the tests so that Xlib's macros (None, True, Status...) stay out of them.
#include <sys/types.h>
#include <optional>
#include <string>

namespace tethered::testing {

enum class Manager {
  Absent,     // nobody manages windows: the server carries out every request at once
  Openbox,    // a real, light window manager
  Pretender,  // says it makes windows full screen (the desktop hints) but does nothing
};
const char* ManagerName(Manager m);

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;  // top-left corner on the screen, size
  bool operator==(const ScreenRect&) const = default;
};
std::string Describe(const ScreenRect& r);  // "1280x720+320+180"

struct Rgb {
  int r = 0, g = 0, b = 0;
};

class XScreen {
 public:
  XScreen(int width, int height, Manager manager);
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Why() const { return why_; }
  const std::string& DisplayName() const { return name_; }  // ":N", for DISPLAY

  // The shown window of that title as the server has it (inside its frame when managed).
  std::optional<ScreenRect> FindWindow(const std::string& title);
  Rgb Pixel(int x, int y);   // a pixel of the screen
  void Click(int x, int y);  // the left button at a point of the screen
  // Gives the window of that title the keyboard, then presses and releases a key (X key names:
  // "F11", "Return"), holding `modifier` ("Alt_L") around it when given.
  void Key(const std::string& title, const char* key, const char* modifier = nullptr);

 private:
  unsigned long FindId(const std::string& title);
  bool StartManager(Manager manager);

  bool ok_ = false;
  std::string why_, name_;
  pid_t server_ = -1, manager_ = -1;
  void* display_ = nullptr;
  unsigned long pretender_ = 0;
};

}  // namespace tethered::testing
