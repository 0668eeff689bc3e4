/*
 * Gives render tests a hidden 64x64 window with a GL 3.3 core or GLES 3.0 context, each opened on
 * first request and kept in a static. Both share one attempt at starting SDL video. A failed open
 * is kept too, with its cause in why, so callers check ok before using GL.
 */
#include "tests/runtime_render/gl_context.h"

#include <SDL2/SDL.h>

#include <cstdlib>

// Mesa, the X client libraries and SDL keep driver-lifetime allocations that are never freed;
// they are not ours to fix, so the leak checker is told to look past them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa\nleak:libgallium\nleak:libLLVM\nleak:libX11\nleak:libxcb\n"
         "leak:libEGL_mesa\nleak:libSDL2\nleak:libdbus\nleak:libglapi\nleak:dri\n"
         "leak:libGLdispatch\nleak:libEGL\nleak:libGLX\n";
}

namespace tethered::testing {
namespace {

bool InitVideo(std::string& why) {
  static bool tried = false, ok = false;
  static std::string reason;
  if (!tried) {
    tried = true;
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset. The driver must be chosen before SDL_Init, which reads
    // this variable.
    if ((!display || !*display) && !std::getenv("SDL_VIDEODRIVER"))
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (!ok) reason = std::string("no video: ") + SDL_GetError();
  }
  why = reason;
  return ok;
}

GlContext Open(bool gles) {
  GlContext c;
  c.gles = gles;
  if (!InitVideo(c.why)) return c;
  // Attributes are global to SDL, so values from an earlier Open would otherwise carry over.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* w =
      SDL_CreateWindow("render test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w) {
    c.why = std::string("no window: ") + SDL_GetError();
    return c;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) {
    c.why = std::string(gles ? "no GLES 3 context: " : "no GL 3.3 core context: ") + SDL_GetError();
    // The error text is read before this call, which could overwrite it.
    SDL_DestroyWindow(w);
    return c;
  }
  c.ok = true;
  c.window = w;
  c.context = ctx;
  return c;
}

}  // namespace

GlContext& CoreContext() {
  static GlContext c = Open(false);
  // Runs on every call, since opening or fetching the other context leaves that one current.
  MakeCurrent(c);
  return c;
}

GlContext& EsContext() {
  static GlContext c = Open(true);
  MakeCurrent(c);
  return c;
}

void MakeCurrent(GlContext& c) {
  if (c.ok) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(c.window), c.context);
}

void* GetProc(const char* name) { return SDL_GL_GetProcAddress(name); }

}  // namespace tethered::testing
