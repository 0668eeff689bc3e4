#pragma once
// The renderer's shader programs. The sources are written once in the common subset of GLSL 3.30
// core and GLSL ES 3.00; only the version line and precision statements differ.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/render/gl.h"

namespace tethered::render {

enum class ShaderDialect { Desktop330, Es300 };

struct ShaderSources {
  const char* name;
  const char* vertex;
  const char* fragment;
};

// Lit meshes (per pixel, and per vertex for the low tier), the shadow depth pass, the procedural
// sky (and its baked cube map, drawn at the low quality tier) and the interface.
const std::vector<ShaderSources>& AllShaders();
const ShaderSources& MeshShader();
const ShaderSources& VertexLitMeshShader();  // the low tier's: same uniforms, fewer of them read
// The low tier's while no lamp is lit: the same picture, with every per-pixel branch gone.
const ShaderSources& VertexLitPlainMeshShader();
const ShaderSources& ShadowShader();
const ShaderSources& SkyShader();
const ShaderSources& SkyCubeShader();
const ShaderSources& PresentShader();  // the scaled-down scene onto the output
// The interface's programs: glyphs (plain, outlined, as a soft shadow), soft shadows, plain
// rounded panels, partly filled images
// (bars, dials), and everything else (pictures, bevels, greyed buttons); and for the inside of
// large ones, away from their edges, a plain colour (panels, shadows) and images without edges.
enum class UiShaderKind { Image, Flat, Shadow, Text, Fill, Solid, Inside, TextOutline, TextShadow };
constexpr int kUiShaderKinds = 9;
const ShaderSources& UiShader(UiShaderKind kind);

// The full text handed to the compiler.
std::string Preamble(ShaderDialect dialect, bool fragment);

// A linked program, or 0 with the compiler's message in `error`. Needs a current context.
GLuint BuildProgram(const ShaderSources& sources, ShaderDialect dialect, std::string* error);

}  // namespace tethered::render
