// Every shader compiles and links as GLSL 3.30 core and, where a GLES 3 context exists, as
// GLSL ES 3.00: the phone build uses the same sources.
#include <gtest/gtest.h>

#include "runtime/render/gl.h"
#include "runtime/render/shaders.h"
#include "tests/fixture/gl_context.h"

namespace tethered::render {
namespace {

void CompileAll(testing::GlContext& ctx, ShaderDialect dialect) {
  const char* missing = nullptr;
  ASSERT_TRUE(gl::Load(testing::GetProc, &missing)) << missing;
  for (const auto& s : AllShaders()) {
    SCOPED_TRACE(s.name);
    std::string err;
    const GLuint p = BuildProgram(s, dialect, &err);
    EXPECT_NE(p, 0u) << err;
    if (p) glDeleteProgram(p);
  }
  (void)ctx;
}

TEST(Shaders, CompileAsDesktopGlsl330) {
  auto& ctx = testing::CoreContext();
  if (!ctx.ok) GTEST_SKIP() << ctx.why;
  CompileAll(ctx, ShaderDialect::Desktop330);
}

TEST(Shaders, CompileAsGlslEs300) {
  auto& ctx = testing::EsContext();
  if (!ctx.ok) GTEST_SKIP() << ctx.why;
  CompileAll(ctx, ShaderDialect::Es300);
  testing::CoreContext();  // leave the desktop context current for the drawing tests
}

TEST(Shaders, BrokenSourceReportsTheCompilerMessage) {
  auto& ctx = testing::CoreContext();
  if (!ctx.ok) GTEST_SKIP() << ctx.why;
  const char* missing = nullptr;
  ASSERT_TRUE(gl::Load(testing::GetProc, &missing));
  const ShaderSources bad{"bad", "void main() { gl_Position = vec4(0.0); }",
                          "out vec4 c; void main() { c = undefinedThing; }"};
  std::string err;
  EXPECT_EQ(BuildProgram(bad, ShaderDialect::Desktop330, &err), 0u);
  EXPECT_NE(err.find("bad fragment shader"), std::string::npos);
}

}  // namespace
}  // namespace tethered::render
