// The loader sees the pointers under their own names, not through the forwarding macros.
#define TETHERED_GL_NO_NAME_MACROS
#include "runtime/render/gl.h"

namespace tethered::gl {

#define TETHERED_GL_DEFINE(type, name) type name = nullptr;
TETHERED_GL_FUNCTIONS(TETHERED_GL_DEFINE)
#undef TETHERED_GL_DEFINE

bool Load(ProcLoader loader, const char** missing) {
  bool ok = true;
#define TETHERED_GL_LOAD(type, name)            \
  name = reinterpret_cast<type>(loader(#name)); \
  if (!name && ok) {                            \
    ok = false;                                 \
    if (missing) *missing = #name;              \
  }
  TETHERED_GL_FUNCTIONS(TETHERED_GL_LOAD)
#undef TETHERED_GL_LOAD
  return ok;
}

}  // namespace tethered::gl
