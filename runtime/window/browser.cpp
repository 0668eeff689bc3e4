#include "runtime/window/browser.h"

#include <cstdlib>

#include "runtime/window/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

namespace {

tethered::WindowLoop* g_pageLoop = nullptr;

}  // namespace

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

}  // namespace tethered

#else

namespace tethered {

std::string BrowserRendererName() { return {}; }
ShareOutcome ShareInBrowser(const std::string&) { return ShareOutcome::Failed; }
void SyncStoreToBrowser() {}
void SetPageLoop(WindowLoop*) {}

}  // namespace tethered

#endif
