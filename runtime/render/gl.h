/*
 * Keeps one list of GL functions and derives from it a set of global function pointers that code
 * calls by their ordinary GL names. Expanding the list declares one extern pointer per entry in
 * tethered::gl, and Load fills them by way of a callback that turns a name into an address. The
 * macros at the end rewrite each plain name to its qualified pointer. Load has to succeed, with
 * the context current, before the first GL call, because until then the pointers have no function
 * to lead to. The macros must stay below the declarations, or they would rewrite the names being
 * declared.
 */
#pragma once
// OpenGL entry points, loaded at run time from whichever context the window made (desktop GL 3.3
// core or GLES 3). Code calls them by their usual names.
#include <GL/glcorearb.h>

// An X-macro: each entry pairs a pointer type from glcorearb.h with the function's name, and
// whoever expands the list passes an X that says what to make of the pair. Adding a function takes
// an entry here and a matching name macro at the end. Because Load fails when any entry is absent,
// a function that only some of the supported contexts have would stop the others from starting.
// Don't put a // comment between entries: the backslashes join the lines, so it would swallow the
// rest of the list.
#define TETHERED_GL_FUNCTIONS(X)                                               \
  X(PFNGLGETSTRINGPROC, glGetString)                                           \
  X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                       \
  X(PFNGLGETERRORPROC, glGetError)                                             \
  X(PFNGLENABLEPROC, glEnable)                                                 \
  X(PFNGLDISABLEPROC, glDisable)                                               \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                           \
  X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                           \
  X(PFNGLDEPTHMASKPROC, glDepthMask)                                           \
  X(PFNGLCULLFACEPROC, glCullFace)                                             \
  X(PFNGLFRONTFACEPROC, glFrontFace)                                           \
  X(PFNGLVIEWPORTPROC, glViewport)                                             \
  X(PFNGLSCISSORPROC, glScissor)                                               \
  X(PFNGLCLEARPROC, glClear)                                                   \
  X(PFNGLCLEARCOLORPROC, glClearColor)                                         \
  X(PFNGLCLEARDEPTHFPROC, glClearDepthf)                                       \
  X(PFNGLCOLORMASKPROC, glColorMask)                                           \
  X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                                   \
  X(PFNGLCREATESHADERPROC, glCreateShader)                                     \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                                     \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                                   \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                       \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                             \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                                     \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                   \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                                     \
  X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                         \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                       \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                     \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                           \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                   \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                                         \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                         \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                                           \
  X(PFNGLUNIFORM1FPROC, glUniform1f)                                           \
  X(PFNGLUNIFORM2FPROC, glUniform2f)                                           \
  X(PFNGLUNIFORM3FPROC, glUniform3f)                                           \
  X(PFNGLUNIFORM4FPROC, glUniform4f)                                           \
  X(PFNGLUNIFORM1FVPROC, glUniform1fv)                                         \
  X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                         \
  X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                         \
  X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                             \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                             \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                                         \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                   \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                                         \
  X(PFNGLBUFFERDATAPROC, glBufferData)                                         \
  X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                   \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                               \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                         \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                               \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)               \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                       \
  X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                     \
  X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                         \
  X(PFNGLGENTEXTURESPROC, glGenTextures)                                       \
  X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                 \
  X(PFNGLBINDTEXTUREPROC, glBindTexture)                                       \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                   \
  X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                         \
  X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                   \
  X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                   \
  X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                                 \
  X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                       \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                               \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                         \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                               \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                     \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)               \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                 \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                             \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                       \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                             \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                       \
  X(PFNGLREADPIXELSPROC, glReadPixels)                                         \
  X(PFNGLREADBUFFERPROC, glReadBuffer)                                         \
  X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                               \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample) \
  X(PFNGLFINISHPROC, glFinish)

namespace tethered::gl {

// The extern gives every includer a declaration only, so exactly one source file has to define the
// pointers. The entry X(PFNGLENABLEPROC, glEnable) becomes "extern PFNGLENABLEPROC glEnable;".
#define TETHERED_GL_DECLARE(type, name) extern type name;
// A file that expands the list again after this header gets the names already rewritten to their
// qualified form, which cannot be used to define the pointers inside the namespace. Such a file
// defines TETHERED_GL_NO_NAME_MACROS before the include.
TETHERED_GL_FUNCTIONS(TETHERED_GL_DECLARE)
#undef TETHERED_GL_DECLARE

using ProcLoader = void* (*)(const char* name);

// Fills every entry point from the current context; false, naming the first missing one, when
// the context lacks any.
bool Load(ProcLoader loader, const char** missing);

}  // namespace tethered::gl

// Calls read as plain GL.
#ifndef TETHERED_GL_NO_NAME_MACROS
#define glGetString ::tethered::gl::glGetString
// These macros take no parameters, so they also work where the pointer is named without being
// called, as in a null test. The leading :: makes them resolve from inside any namespace. The
// preprocessor does not expand a macro within its own result, so the repeated name is left alone.
// Every later token with this spelling is rewritten, including declarations in another GL header
// included afterwards.
#define glGetIntegerv ::tethered::gl::glGetIntegerv
// Returns one recorded error and clears it, so draining them all means calling until GL_NO_ERROR
// comes back.
#define glGetError ::tethered::gl::glGetError
#define glEnable ::tethered::gl::glEnable
#define glDisable ::tethered::gl::glDisable
#define glBlendFuncSeparate ::tethered::gl::glBlendFuncSeparate
#define glDepthFunc ::tethered::gl::glDepthFunc
#define glDepthMask ::tethered::gl::glDepthMask
#define glCullFace ::tethered::gl::glCullFace
#define glFrontFace ::tethered::gl::glFrontFace
#define glViewport ::tethered::gl::glViewport
#define glScissor ::tethered::gl::glScissor
// Obeys the scissor box and the write masks: a pass that left glDepthMask off has to turn it on
// again before a depth clear has any effect.
#define glClear ::tethered::gl::glClear
#define glClearColor ::tethered::gl::glClearColor
// The float form is listed because GLES has no glClearDepth taking a double.
#define glClearDepthf ::tethered::gl::glClearDepthf
#define glColorMask ::tethered::gl::glColorMask
#define glPolygonOffset ::tethered::gl::glPolygonOffset
#define glCreateShader ::tethered::gl::glCreateShader
#define glShaderSource ::tethered::gl::glShaderSource
#define glCompileShader ::tethered::gl::glCompileShader
#define glGetShaderiv ::tethered::gl::glGetShaderiv
#define glGetShaderInfoLog ::tethered::gl::glGetShaderInfoLog
// A shader still attached to a program is only marked here and goes away once it is detached or
// the program is deleted, so it may be deleted right after linking.
#define glDeleteShader ::tethered::gl::glDeleteShader
#define glCreateProgram ::tethered::gl::glCreateProgram
#define glAttachShader ::tethered::gl::glAttachShader
// Takes effect at the next glLinkProgram, so it has to come before the link; a program already
// linked keeps its old locations.
#define glBindAttribLocation ::tethered::gl::glBindAttribLocation
#define glLinkProgram ::tethered::gl::glLinkProgram
#define glGetProgramiv ::tethered::gl::glGetProgramiv
#define glGetProgramInfoLog ::tethered::gl::glGetProgramInfoLog
#define glDeleteProgram ::tethered::gl::glDeleteProgram
#define glUseProgram ::tethered::gl::glUseProgram
// Gives -1 for a uniform the linker dropped as unused, and the glUniform calls silently ignore
// location -1, so callers need no special case for it.
#define glGetUniformLocation ::tethered::gl::glGetUniformLocation
// The glUniform calls write to the program made current by glUseProgram, so the program has to be
// selected first.
#define glUniform1i ::tethered::gl::glUniform1i
#define glUniform1f ::tethered::gl::glUniform1f
#define glUniform2f ::tethered::gl::glUniform2f
#define glUniform3f ::tethered::gl::glUniform3f
#define glUniform4f ::tethered::gl::glUniform4f
#define glUniform1fv ::tethered::gl::glUniform1fv
#define glUniform3fv ::tethered::gl::glUniform3fv
#define glUniform4fv ::tethered::gl::glUniform4fv
#define glUniformMatrix3fv ::tethered::gl::glUniformMatrix3fv
#define glUniformMatrix4fv ::tethered::gl::glUniformMatrix4fv
#define glGenBuffers ::tethered::gl::glGenBuffers
#define glDeleteBuffers ::tethered::gl::glDeleteBuffers
#define glBindBuffer ::tethered::gl::glBindBuffer
#define glBufferData ::tethered::gl::glBufferData
#define glBufferSubData ::tethered::gl::glBufferSubData
#define glGenVertexArrays ::tethered::gl::glGenVertexArrays
#define glDeleteVertexArrays ::tethered::gl::glDeleteVertexArrays
// The bound vertex array also remembers the GL_ELEMENT_ARRAY_BUFFER binding, so binding an index
// buffer while another object's array is bound changes that object.
#define glBindVertexArray ::tethered::gl::glBindVertexArray
#define glEnableVertexAttribArray ::tethered::gl::glEnableVertexAttribArray
// Captures the buffer bound to GL_ARRAY_BUFFER at the time of the call; binding a different buffer
// later does not redirect the attribute.
#define glVertexAttribPointer ::tethered::gl::glVertexAttribPointer
#define glDrawElements ::tethered::gl::glDrawElements
#define glDrawArrays ::tethered::gl::glDrawArrays
#define glGenTextures ::tethered::gl::glGenTextures
#define glDeleteTextures ::tethered::gl::glDeleteTextures
#define glBindTexture ::tethered::gl::glBindTexture
// Selects the unit that later glBindTexture calls act on. It takes GL_TEXTURE0 + n, while the
// sampler uniform takes plain n.
#define glActiveTexture ::tethered::gl::glActiveTexture
#define glTexImage2D ::tethered::gl::glTexImage2D
#define glTexSubImage2D ::tethered::gl::glTexSubImage2D
#define glTexParameteri ::tethered::gl::glTexParameteri
#define glGenerateMipmap ::tethered::gl::glGenerateMipmap
// Rows are expected on 4-byte boundaries by default. RGBA rows of 8-bit channels always meet that,
// but narrower formats may need the alignment lowered.
#define glPixelStorei ::tethered::gl::glPixelStorei
#define glGenFramebuffers ::tethered::gl::glGenFramebuffers
#define glDeleteFramebuffers ::tethered::gl::glDeleteFramebuffers
#define glBindFramebuffer ::tethered::gl::glBindFramebuffer
#define glFramebufferTexture2D ::tethered::gl::glFramebufferTexture2D
#define glFramebufferRenderbuffer ::tethered::gl::glFramebufferRenderbuffer
// Checks the framebuffer currently bound to the target, so call it after the attachments are made
// and before drawing.
#define glCheckFramebufferStatus ::tethered::gl::glCheckFramebufferStatus
#define glGenRenderbuffers ::tethered::gl::glGenRenderbuffers
#define glDeleteRenderbuffers ::tethered::gl::glDeleteRenderbuffers
#define glBindRenderbuffer ::tethered::gl::glBindRenderbuffer
#define glRenderbufferStorage ::tethered::gl::glRenderbufferStorage
// Delivers the bottom row first, the order Image uses; WritePng wants the top row first, so the
// rows have to be reversed in between.
#define glReadPixels ::tethered::gl::glReadPixels
#define glReadBuffer ::tethered::gl::glReadBuffer
#define glBlitFramebuffer ::tethered::gl::glBlitFramebuffer
#define glRenderbufferStorageMultisample ::tethered::gl::glRenderbufferStorageMultisample
// The set of name macros is written out by hand because a macro cannot define other macros. It
// follows the order of the function list, which makes a missing entry easy to spot.
#define glFinish ::tethered::gl::glFinish
#endif
