#include "runtime/window/browser.h"

#include <cmath>
#include <cstdlib>

#include "platform/tilt.h"
#include "runtime/window/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

namespace {

tethered::WindowLoop* g_pageLoop = nullptr;
tethered::Engine* g_tiltEngine = nullptr;

constexpr const char* kMotionRefused = "Motion refused: allow it in the site settings";

}  // namespace

// The page's answer when the player refuses the motion (web/shell.html asks for it).
extern "C" EMSCRIPTEN_KEEPALIVE void tethered_tilt_refused() {
  if (g_tiltEngine) tethered::TiltSensor::Of(*g_tiltEngine).SetPresent(false, kMotionRefused);
}

// The page (web/shell.html) calls this on the back gesture and on the next touch after it.
extern "C" EMSCRIPTEN_KEEPALIVE void tethered_page_away(int away) {
  if (g_pageLoop) g_pageLoop->SetAway(away != 0);
}

EM_JS(char*, tethered_renderer_name, (), {
  const gl = GL.currentContext && GL.currentContext.GLctx;
  if (!gl) return 0;
  const info = gl.getExtension("WEBGL_debug_renderer_info");
  const name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "";
  return name ? allocateUTF8(String(name)) : 0;
});

// 1: handed to the share sheet; 2: on its way to the clipboard; 0: neither exists. Both answer
// later, so a refusal can only be logged.
EM_JS(int, tethered_share, (const char* text), {
  const t = UTF8ToString(text);
  if (navigator.share) {
    navigator.share({text : t}).catch(function(e) { console.warn("share: " + e); });
    return 1;
  }
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(t).catch(function(e) { console.warn("clipboard: " + e); });
    return 2;
  }
  return 0;
});

EM_JS(void, tethered_sync_store, (), {
  if (Module.syncStore) Module.syncStore();
});

// clang-format off
// A phone or tablet whose browser gives the device orientation. A desktop browser has the event
// too, but no sensor to fill it. (The macro takes the script as C tokens: no === here.)
EM_JS(int, tethered_tilt_offered, (), {
  return typeof DeviceOrientationEvent != "undefined" && navigator.maxTouchPoints > 0 ? 1 : 0;
});

// How far the device is turned from its natural orientation for the picture to stand upright,
// counter-clockwise in degrees.
EM_JS(int, tethered_screen_turn, (), {
  const a = screen.orientation ? screen.orientation.angle : (window.orientation || 0);
  return ((Math.round(a / 90) * 90) % 360 + 360) % 360;
});

// Where the browser wants the player's leave first (iOS), a button on the page asks on its tap,
// since only a tap may ask; once given, it is not asked again while the page lives.
EM_JS(void, tethered_tilt_want, (int on), {
  const ask = typeof DeviceOrientationEvent != "undefined" &&
              typeof DeviceOrientationEvent.requestPermission == "function";
  const old = document.getElementById("tiltAsk");
  if (!on || !ask || Module.tiltAllowed) {
    if (old) old.remove();
    return;
  }
  if (old) return;
  const b = document.createElement("button");
  b.id = "tiltAsk";
  b.textContent = "Tap to allow tilt steering";
  b.style.cssText = "position:fixed;left:50%;top:12%;transform:translateX(-50%);z-index:10;" +
                    "padding:14px 22px;font:bold 18px sans-serif;color:#fff;background:#2980e6;" +
                    "border:0;border-radius:12px";
  b.addEventListener("click", function(e) {
    e.stopPropagation();
    b.remove();
    DeviceOrientationEvent.requestPermission()
        .then(function(state) {
          if (state == "granted") Module.tiltAllowed = true;
          else Module._tethered_tilt_refused();
        })
        .catch(function() { Module._tethered_tilt_refused(); });
  });
  document.body.appendChild(b);
});
// clang-format on

namespace tethered {

std::string BrowserRendererName() {
  char* name = tethered_renderer_name();
  if (!name) return {};
  std::string out(name);
  std::free(name);
  return out;
}

ShareOutcome ShareInBrowser(const std::string& text) {
  switch (tethered_share(text.c_str())) {
    case 1:
      return ShareOutcome::Shown;
    case 2:
      return ShareOutcome::Copied;
    default:
      return ShareOutcome::Failed;
  }
}

void SyncStoreToBrowser() { tethered_sync_store(); }

void SetPageLoop(WindowLoop* loop) { g_pageLoop = loop; }

namespace {

// The device orientation's angles (degrees: beta about the device's x axis, gamma about its y)
// give which way is up in the device's axes, the same reading an accelerometer at rest gives.
EM_BOOL OnOrientation(int, const EmscriptenDeviceOrientationEvent* e, void* user) {
  auto& engine = *static_cast<Engine*>(user);
  if (!std::isfinite(e->beta) || !std::isfinite(e->gamma)) return EM_FALSE;
  constexpr double kRad = 3.14159265358979 / 180.0;
  const double b = e->beta * kRad, g = e->gamma * kRad;
  const Vec3 up{static_cast<float>(-std::sin(g) * std::cos(b)), static_cast<float>(std::sin(b)),
                static_cast<float>(std::cos(g) * std::cos(b))};
  TiltSensor::Of(engine).Feed(up, tethered_screen_turn());
  return EM_FALSE;
}

}  // namespace

void UseBrowserTilt(Engine& engine) {
  g_tiltEngine = &engine;
  TiltSensor& tilt = TiltSensor::Of(engine);
  tilt.SetPresent(tethered_tilt_offered() != 0);
  tilt.SetWantMeans([](bool on) { tethered_tilt_want(on ? 1 : 0); });
  if (emscripten_set_deviceorientation_callback(&engine, EM_FALSE, OnOrientation) !=
      EMSCRIPTEN_RESULT_SUCCESS)
    tilt.SetPresent(false);
}

}  // namespace tethered

#else

namespace tethered {

std::string BrowserRendererName() { return {}; }
ShareOutcome ShareInBrowser(const std::string&) { return ShareOutcome::Failed; }
void SyncStoreToBrowser() {}
void SetPageLoop(WindowLoop*) {}
void UseBrowserTilt(Engine&) {}

}  // namespace tethered

#endif
