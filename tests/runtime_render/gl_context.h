#pragma once
// A hidden window with a GL context for drawing tests: the X display when there is one (the CI
// runs under xvfb-run), else SDL's offscreen EGL driver; tests skip when neither works.
#include <string>

namespace tethered::testing {

struct GlContext {
  bool ok = false;
  std::string why;  // the reason when not ok
  void* window = nullptr;
  void* context = nullptr;
  bool gles = false;
};

// Opens (once per kind) and makes current a desktop 3.3 core or a GLES 3.0 context.
GlContext& CoreContext();
GlContext& EsContext();
void MakeCurrent(GlContext& c);
void* GetProc(const char* name);

}  // namespace tethered::testing
