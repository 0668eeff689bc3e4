/*
 * Holds the renderer's GLSL as text and turns a pair of sources into a linked GL program. At
 * start-up, shared declarations are joined in front of the mesh shaders, and #define lines in
 * front of the one interface fragment shader pick its variants. The getters hand out the finished
 * pairs by reference and make no GL call. BuildProgram puts the dialect's #version line in front,
 * compiles both stages through Compile and links them, so it needs a current context. A failure
 * comes back as 0, with the shader's name and the driver's log as the error text.
 */
#include "runtime/render/shaders.h"

namespace tethered::render {
namespace {

// ---- lit meshes

// What both mesh programs read of a vertex, and where it is put.
const char* kMeshInputs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec4 uUvTransform;
)";

// Lamps and fog, alike at both tiers.
const char* kLampsAndFog = R"(
uniform vec3 uEye;
uniform float uFogDensity;
uniform vec3 uFogColor;
uniform int uPointCount;
uniform vec4 uPointPos[8];
uniform vec4 uPointColor[8];

vec3 Lamps(vec3 n, vec3 at) {
  vec3 light = vec3(0.0);
  for (int i = 0; i < 8; i++) {
    if (i >= uPointCount) break;
    vec3 d = uPointPos[i].xyz - at;
    float dist = length(d);
    float att = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
    light += uPointColor[i].rgb * (0.35 + 0.65 * max(dot(n, d / max(dist, 0.0001)), 0.0)) * att * att;
  }
  return light;
}

vec3 Fogged(vec3 c, vec3 at) {
  if (uFogDensity <= 0.0) return c;
  float fd = uFogDensity * length(uEye - at);
  return mix(uFogColor, c, exp(-fd * fd));
}
)";

// Needs kMeshInputs in front, which declares the attributes and the uniforms other than
// uShadowMatrix. The normal goes out unnormalised, since interpolation would change its length
// anyway and the fragment shader normalises it. uUvTransform scales by xy, then shifts by zw: a uv
// of (0.5, 1) under (2, 2, 0.25, 0) becomes (1.25, 2). vShadowPos is not yet divided by w;
// SunShadow does that per pixel.
const char* kMeshVertex = R"(
uniform mat4 uShadowMatrix;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadowPos;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorldPos = world.xyz;
  vNormal = uNormalMat * aNormal;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
  vColor = aColor;
  vShadowPos = uShadowMatrix * world;
  gl_Position = uViewProj * world;
}
)";

// Needs kLampsAndFog in front for uEye, Lamps and Fogged. uSunDir is the way the light travels,
// hence l = -uSunDir; the procedural sky's uSunDir points at the sun instead. SunShadow averages
// nine depth comparisons and takes what lies outside the map as lit. Towards the map's border the
// shade fades, so no hard line shows: with p = (0.95, 0.5), e.x is 0.9 and the result moves 26% of
// the way to lit. The bias grows from 0.0008 facing the sun to 0.0033 at a grazing angle, against
// surfaces shadowing themselves. Unlit meshes return before light and fog.
const char* kMeshFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uHasTex;
uniform float uUnlit;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform float uSmooth;
uniform vec3 uEmission;
uniform sampler2DShadow uShadowMap;
uniform float uShadowOn;
uniform vec2 uShadowTexel;

float SunShadow(vec3 n, vec3 l) {
  if (uShadowOn < 0.5) return 1.0;
  vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0008 + 0.0025 * (1.0 - max(dot(n, l), 0.0));
  float s = 0.0;
  for (int i = -1; i <= 1; i++)
    for (int j = -1; j <= 1; j++)
      s += texture(uShadowMap, vec3(p.xy + vec2(float(i), float(j)) * uShadowTexel, p.z - bias));
  s /= 9.0;
  vec2 e = abs(p.xy - 0.5) * 2.0;
  return mix(s, 1.0, smoothstep(0.85, 1.0, max(e.x, e.y)));
}

void main() {
  vec4 base = uColor * vColor;
  if (uHasTex > 0.5) base *= texture(uTex, vUv);
  if (uUnlit > 0.5) {
    fragColor = base;
    return;
  }
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 l = -uSunDir;
  float ndl = max(dot(n, l), 0.0);
  float sh = ndl > 0.0 ? SunShadow(n, l) : 1.0;
  vec3 v = normalize(uEye - vWorldPos);
  vec3 h = normalize(l + v);
  float specular = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, uSmooth)) * uSmooth * 0.6 * ndl * sh;
  vec3 light = uAmbient * (0.75 + 0.25 * n.y) + uSunColor * ndl * sh + Lamps(n, vWorldPos);
  vec3 c = base.rgb * light + uSunColor * specular + uEmission;
  fragColor = vec4(Fogged(c, vWorldPos), base.a);
}
)";

// ---- meshes lit at their corners: the low tier's. The sun and the ambient light are worked out
// per vertex (exact on flat faces, close on round ones), point lights and fog still per pixel;
// no shadows and no highlights.

const char* kVertexLitVertex = R"(
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vLight;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vec3 n = normalize(uNormalMat * aNormal);
  vWorldPos = world.xyz;
  vNormal = n;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
  vColor = aColor;
  vLight = uAmbient * (0.75 + 0.25 * n.y) + uSunColor * max(dot(n, -uSunDir), 0.0);
  gl_Position = uViewProj * world;
}
)";

// Needs kLampsAndFog in front. vLight already holds sun and ambient from the corners, so the
// normal is used for lamps alone, and normalised again because interpolation shortens it. A lamp
// fades to nothing at the distance in uPointPos.w: halfway there att is 0.5, so a surface facing
// it gets a quarter of its colour, and one facing away 0.35 of that quarter. As in kMeshFragment,
// unlit meshes leave before the fog.
const char* kVertexLitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vLight;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uHasTex;
uniform float uUnlit;
uniform vec3 uEmission;

void main() {
  vec4 base = uColor * vColor;
  if (uHasTex > 0.5) base *= texture(uTex, vUv);
  if (uUnlit > 0.5) {
    fragColor = base;
    return;
  }
  vec3 light = vLight;
  if (uPointCount > 0) light += Lamps(normalize(vNormal), vWorldPos);
  fragColor = vec4(Fogged(base.rgb * light + uEmission, vWorldPos), base.a);
}
)";

// ---- the same without lamps, while none is lit: a software rasteriser pays per pixel for every
// branch a pixel could take, and on two slow cores the scene's pixels were most of the frame.
// Unlit and untextured meshes take the same path (no light, the white texture), so a pixel
// costs a texture read, a multiply and the fog.

const char* kVertexLitPlainVertex = R"(
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform float uFogDensity;
uniform float uUnlit;
uniform vec3 uEmission;
out vec2 vUv;
out vec4 vColor;
out vec3 vLight;
out vec3 vAdd;
out vec3 vToEye;
out float vFogDensity;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vec3 n = normalize(uNormalMat * aNormal);
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
  vColor = aColor;
  bool lit = uUnlit < 0.5;
  vLight = lit ? uAmbient * (0.75 + 0.25 * n.y) + uSunColor * max(dot(n, -uSunDir), 0.0)
               : vec3(1.0);
  vAdd = lit ? uEmission : vec3(0.0);
  vToEye = uEye - world.xyz;
  vFogDensity = lit ? max(uFogDensity, 0.0) : 0.0;
  gl_Position = uViewProj * world;
}
)";

// Has no uHasTex, so a white texture must be bound for meshes without one. Unlit meshes need no
// test either: the vertex shader sends them light 1, nothing to add and fog density 0, and exp(0)
// = 1 leaves the base colour as it is. With a density of 0.02 at 50 m, fd is 1 and 37% of the
// mesh's colour remains. The vector to the eye is interpolated and measured here, because distance
// itself does not vary linearly across a triangle.
const char* kVertexLitPlainFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vLight;
in vec3 vAdd;
in vec3 vToEye;
in float vFogDensity;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec3 uFogColor;
void main() {
  vec4 base = uColor * vColor * texture(uTex, vUv);
  float fd = vFogDensity * length(vToEye);
  fragColor = vec4(mix(uFogColor, base.rgb * vLight + vAdd, exp(-fd * fd)), base.a);
}
)";

// ---- sun shadow depth

const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (uModel * vec4(aPos, 1.0)); }
)";

// Depth is written by rasterising itself and is what SunShadow compares against; the white carries
// no information.
const char* kShadowFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// ---- sky: one triangle over the screen; each pixel looks up its view ray

const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The ray's far point is used as a direction, so uInvViewProj must be built with the eye at the
// origin. d.y is then the sine of the height above the horizon. Layers are painted in order, later
// over earlier: gradient, sun glow and disc, clouds, silhouette, haze. Hills therefore hide the
// sun, and haze veils them both. Haze is full below the horizon, half at y = 0.11 and gone at
// 0.22. The disc's smoothstep takes the wider angle first because cosine falls as the angle grows.
// The 0.12 added to y keeps the cloud coordinates finite near the horizon.
const char* kSkyFragment = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunSize;
uniform float uClouds;
uniform int uSilhouette;
uniform vec3 uSilhouetteColor;
uniform vec3 uHaze;
uniform float uHazeAmount;
uniform float uTime;

float Hash1(float n) { return fract(sin(n) * 43758.5453); }
float Hash2(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  float a = Hash2(i), b = Hash2(i + vec2(1.0, 0.0));
  float c = Hash2(i + vec2(0.0, 1.0)), d = Hash2(i + vec2(1.0, 1.0));
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
float Fbm(vec2 p) {
  float s = 0.0, a = 0.5;
  for (int i = 0; i < 5; i++) {
    s += a * Noise(p);
    p *= 2.03;
    a *= 0.5;
  }
  return s;
}

void main() {
  vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(w.xyz / w.w);
  float y = d.y;
  vec3 col;
  // Below the horizon the far ground fades into the haze, so where the scene's ground ends
  // shows no seam.
  if (y >= 0.0)
    col = mix(uHorizon, uZenith, pow(clamp(y, 0.0, 1.0), 0.5));
  else
    col = mix(uHorizon, mix(uGround, uHaze, uHazeAmount), clamp(-y * 5.0, 0.0, 1.0));

  float sd = max(dot(d, uSunDir), 0.0);
  float disc = smoothstep(cos(uSunSize * 1.25), cos(uSunSize), sd);
  col += uSunColor * (pow(sd, 6.0) * 0.22 + pow(sd, 90.0) * 0.35);
  col = mix(col, vec3(1.0, 0.98, 0.9) * max(uSunColor, vec3(0.9)), disc * step(0.0, y));

  if (uClouds > 0.0 && y > 0.0) {
    vec2 p = d.xz / (y + 0.12) * 0.9 + vec2(uTime * 0.004, 0.0);
    float c = smoothstep(0.48, 0.78, Fbm(p)) * uClouds * smoothstep(0.0, 0.2, y);
    vec3 cloudCol = mix(vec3(0.97), uHorizon, 0.25) + uSunColor * 0.08 * sd;
    col = mix(col, cloudCol, c);
  }

  float a = atan(d.x, d.z);
  if (uSilhouette == 1) {
    float far = 0.055 + 0.035 * sin(a * 3.0 + 1.3) + 0.02 * sin(a * 7.0 + 0.4) +
                0.012 * sin(a * 13.0 + 2.1) + 0.006 * sin(a * 29.0);
    float near = 0.03 + 0.025 * sin(a * 5.0 + 2.0) + 0.012 * sin(a * 11.0 + 0.7) +
                 0.006 * sin(a * 23.0 + 1.1);
    if (y < far) {
      vec3 m = mix(uSilhouetteColor, uHorizon, 0.55);
      // Snow on the higher peaks only, thicker the higher they reach.
      float cap = smoothstep(0.078, 0.1, far);
      if (y > far - 0.35 * (far - 0.07)) m = mix(m, vec3(0.92, 0.94, 0.97), 0.55 * cap);
      col = m;
    }
    if (y < near) col = mix(uSilhouetteColor, uHorizon, 0.2);
  } else if (uSilhouette == 2) {
    float k = floor((a + 3.14159) * 26.0);
    float bh = 0.012 + 0.055 * Hash1(k) * Hash1(k * 1.7 + 3.0) + 0.02 * Hash1(k + 11.0);
    if (y < bh) {
      vec3 b = mix(uSilhouetteColor, uHorizon, 0.3 + 0.3 * Hash1(k * 3.1));
      vec2 cell = vec2((a + 3.14159) * 420.0, y * 520.0);
      float lit = step(0.72, Hash2(floor(cell))) * step(0.35, fract(cell.x)) * step(0.4, fract(cell.y));
      col = b + vec3(0.25, 0.22, 0.12) * lit;
    }
    float k2 = floor((a + 3.14159) * 12.0);
    float bh2 = 0.006 + 0.03 * Hash1(k2 * 5.3 + 1.0);
    if (y < bh2) col = mix(uSilhouetteColor, uHorizon, 0.12);
  } else if (uSilhouette == 3) {
    // The waves dip below the horizon near one heading; kept above it, the shade's ratio stays
    // within 0..1 there instead of blowing up into a black and white blot.
    float dune = max(0.022 + 0.014 * sin(a * 2.0 + 0.5) + 0.01 * sin(a * 5.0 + 1.7) +
                     0.004 * sin(a * 17.0), 0.004);
    if (y < dune)
      col = mix(uSilhouetteColor, uHorizon, 0.35 + 0.4 * clamp((dune - y) / dune, 0.0, 1.0));
  }

  float haze = y < 0.0 ? 1.0 : 1.0 - smoothstep(0.0, 0.22, y);
  col = mix(col, uHaze, uHazeAmount * haze);
  fragColor = vec4(col, 1.0);
}
)";

// ---- the cheap sky: the procedural one baked into a cube map, looked up per pixel

const char* kSkyCubeFragment = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInvViewProj;
uniform samplerCube uSky;
void main() {
  vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  fragColor = vec4(texture(uSky, w.xyz / w.w).rgb, 1.0);
}
)";

// ---- the scene picture, drawn at a lower resolution, stretched over the output

const char* kPresentFragment = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform sampler2D uScene;
void main() { fragColor = vec4(texture(uScene, vNdc * 0.5 + 0.5).rgb, 1.0); }
)";

// ---- interface: rounded panels, pictures, fills, glyphs and soft shadows

const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
uniform vec2 uScreen;
out vec2 vUv;
out vec2 vLocal;
void main() {
  vUv = aUv;
  vLocal = aLocal;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// RoundRect gives the signed distance to the panel's edge, negative inside, and 0.5 - d turns it
// into coverage over one unit: full at -0.5, half on the edge, none at 0.5. The radius is capped
// at half the shorter side. Glyph distances have the opposite sign, positive inside: a texel of
// 192 at uSdfScale 1 gives 64 / 21.333 = 3. Fill method 3 sweeps from +y towards +x, starting
// uFillOrigin quarter turns on: origin 1 with amount 0.25 covers 90 to 180 degrees. Colour is not
// multiplied by alpha, so blending has to do that.
const char* kUiFragment = R"(
in vec2 vUv;
in vec2 vLocal;
out vec4 fragColor;
uniform vec4 uColor;
uniform vec2 uSize;
uniform float uRadius;
uniform sampler2D uTex;
uniform float uHasTex;
uniform int uFillMethod;
uniform float uFillAmount;
uniform int uFillOrigin;
uniform float uBevel;
uniform float uSoftness;
uniform vec4 uOutlineColor;
uniform float uOutlineWidth;
uniform float uSdfScale;
uniform float uGrey;

float RoundRect(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

bool Filled(vec2 local) {
  if (uFillMethod == 1) {
    return uFillOrigin == 0 ? local.x <= uFillAmount * uSize.x
                            : local.x >= (1.0 - uFillAmount) * uSize.x;
  }
  if (uFillMethod == 2) {
    return uFillOrigin == 0 ? local.y <= uFillAmount * uSize.y
                            : local.y >= (1.0 - uFillAmount) * uSize.y;
  }
  if (uFillMethod == 3) {
    if (uFillAmount >= 1.0) return true;
    vec2 c = local - uSize * 0.5;
    float ang = atan(c.x, c.y);
    if (ang < 0.0) ang += 6.2831853;
    ang = mod(ang - float(uFillOrigin) * 1.5707963, 6.2831853);
    return ang < uFillAmount * 6.2831853;
  }
  return true;
}

// One source, nine programs (UI_TEXT plain, outlined or as a soft shadow, UI_SHADOW, UI_FLAT,
// UI_FILL, the image path, and for the inside of large panels UI_SOLID and UI_INSIDE): on a
// software rasteriser every branch a pixel could take costs, so each program keeps only its own.
void main() {
#if defined(UI_SOLID)
  // Well inside a plain panel or a shadow: the edge's fade is 1 there.
  fragColor = uColor;
#elif defined(UI_TEXT)
  float dist = (texture(uTex, vUv).r * 255.0 - 128.0) / 21.333 * uSdfScale;
#if defined(TEXT_SHADOW)
  fragColor = vec4(uColor.rgb, uColor.a * smoothstep(-uSoftness, uSoftness, dist));
#elif defined(TEXT_OUTLINE)
  float glyph = clamp(dist + 0.5, 0.0, 1.0);
  float outl = clamp(dist + uOutlineWidth + 0.5, 0.0, 1.0);
  vec3 rgb = mix(uOutlineColor.rgb, uColor.rgb, glyph);
  fragColor = vec4(rgb, max(glyph * uColor.a, outl * uOutlineColor.a));
#else
  fragColor = vec4(uColor.rgb, uColor.a * clamp(dist + 0.5, 0.0, 1.0));
#endif
#else
#if !defined(UI_INSIDE)
  float r = min(uRadius, min(uSize.x, uSize.y) * 0.5);
  float d = RoundRect(vLocal - uSize * 0.5, uSize * 0.5, r);
#endif
#if defined(UI_SHADOW)
  fragColor = vec4(uColor.rgb, uColor.a * (1.0 - smoothstep(-uSoftness, uSoftness, d)));
#elif defined(UI_FLAT)
  fragColor = vec4(uColor.rgb, uColor.a * clamp(0.5 - d, 0.0, 1.0));
#else
#if defined(UI_FILL)
  if (!Filled(vLocal)) discard;
#endif
  // Without a picture the white texture is bound, and a bevel or grey of 0 changes nothing:
  // sums instead of branches.
  vec4 c = uColor * texture(uTex, vUv);
  float t = clamp(vLocal.y / max(uSize.y, 1.0), 0.0, 1.0);
  c.rgb *= 1.0 + uBevel * (0.18 * t - 0.1);
#if defined(UI_INSIDE)
  // Well inside the edge: no rim, and the edge's fade is 1.
  c.rgb = mix(c.rgb, vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114))), uGrey);
  fragColor = c;
#else
  float rim = 1.0 - smoothstep(0.0, 2.5, abs(d + 2.5));
  c.rgb += uBevel * 0.14 * rim * step(0.55, t);
  c.rgb = mix(c.rgb, vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114))), uGrey);
  fragColor = vec4(c.rgb, c.a * clamp(0.5 - d, 0.0, 1.0));
#endif
#endif
#endif
}
)";

// The joined strings live at namespace scope because the pairs below take their c_str(), which
// must stay valid while the program runs. Each must also stand above the pair that uses it:
// initialisation within one file follows the order of declaration.
const std::string kMeshVertexFull = std::string(kMeshInputs) + kMeshVertex;
// kLampsAndFog goes first since GLSL, like C, wants functions and uniforms declared before their
// use.
const std::string kMeshFragmentFull = std::string(kLampsAndFog) + kMeshFragment;
const ShaderSources kMesh{"mesh", kMeshVertexFull.c_str(), kMeshFragmentFull.c_str()};
const std::string kVertexLitVertexFull = std::string(kMeshInputs) + kVertexLitVertex;
const std::string kVertexLitFragmentFull = std::string(kLampsAndFog) + kVertexLitFragment;
const ShaderSources kVertexLit{"vertex-lit mesh", kVertexLitVertexFull.c_str(),
                               kVertexLitFragmentFull.c_str()};
// Only the vertex half is joined; the fragment half calls neither Lamps nor Fogged and works the
// fog out itself.
const std::string kVertexLitPlainVertexFull = std::string(kMeshInputs) + kVertexLitPlainVertex;
const ShaderSources kVertexLitPlain{"vertex-lit mesh without lamps",
                                    kVertexLitPlainVertexFull.c_str(), kVertexLitPlainFragment};
// The shadow vertex shader declares its own aPos instead of taking kMeshInputs, as it needs no
// other attribute. The location is 0 in both, so a mesh's vertex setup fits either program.
const ShaderSources kShadow{"shadow", kShadowVertex, kShadowFragment};
// kSkyVertex reads no attributes: a draw of three vertices gives corners (-1, -1), (3, -1) and
// (-1, 3), one triangle that covers the screen without a diagonal seam. It lies at depth 1, so
// with the depth test on against a buffer cleared to 1, the comparison must let equal depths pass.
const ShaderSources kSky{"sky", kSkyVertex, kSkyFragment};
// A cube map lookup depends on direction alone, so this shader skips the normalising that
// kSkyFragment needs. Its uInvViewProj has the same condition: the eye at the origin.
const ShaderSources kSkyCube{"sky cube", kSkyVertex, kSkyCubeFragment};
// Reuses the sky's triangle and maps its -1..1 to texture coordinates 0..1. Whether the enlarged
// picture looks smooth or blocky is decided by the filter set on the texture, not here.
const ShaderSources kPresent{"present", kSkyVertex, kPresentFragment};
// The #define can stand first here because BuildProgram later puts #version in front of it, and
// GLSL allows only comments and blank space before #version.
const std::string kUiTextFragment = std::string("#define UI_TEXT\n") + kUiFragment;
// TEXT_OUTLINE and TEXT_SHADOW are tested inside the UI_TEXT branch, so they have no effect
// without it.
const std::string kUiTextOutlineFragment =
    std::string("#define UI_TEXT\n#define TEXT_OUTLINE\n") + kUiFragment;
const std::string kUiTextShadowFragment =
    std::string("#define UI_TEXT\n#define TEXT_SHADOW\n") + kUiFragment;
// uSoftness must be above 0, as smoothstep is undefined when its two edges meet. With 8, the
// shadow is full 8 units inside the edge, half on it and gone 8 units outside.
const std::string kUiShadowFragment = std::string("#define UI_SHADOW\n") + kUiFragment;
const std::string kUiFlatFragment = std::string("#define UI_FLAT\n") + kUiFragment;
// Takes the image path and adds the Filled test, which discards pixels past the fill before any
// texture is read.
const std::string kUiFillFragment = std::string("#define UI_FILL\n") + kUiFragment;
// Fits only where the fade has reached 1: at least 0.5 inside a panel's edge, or uSoftness inside
// a shadow's. Nearer the edge it would leave a visible step against the part drawn with the fade.
const std::string kUiSolidFragment = std::string("#define UI_SOLID\n") + kUiFragment;
const std::string kUiInsideFragment = std::string("#define UI_INSIDE\n") + kUiFragment;
// With nothing defined the source falls through to the image path with rim and fade. Uniforms a
// variant does not use have location -1 once linked, and GL ignores values set there.
const ShaderSources kUi{"ui", kUiVertex, kUiFragment};
const ShaderSources kUiText{"ui text", kUiVertex, kUiTextFragment.c_str()};
const ShaderSources kUiTextOutline{"ui outlined text", kUiVertex, kUiTextOutlineFragment.c_str()};
const ShaderSources kUiTextShadow{"ui text shadow", kUiVertex, kUiTextShadowFragment.c_str()};
const ShaderSources kUiShadow{"ui shadow", kUiVertex, kUiShadowFragment.c_str()};
const ShaderSources kUiFlat{"ui flat", kUiVertex, kUiFlatFragment.c_str()};
const ShaderSources kUiFill{"ui fill", kUiVertex, kUiFillFragment.c_str()};
const ShaderSources kUiSolid{"ui solid", kUiVertex, kUiSolidFragment.c_str()};
const ShaderSources kUiInside{"ui inside", kUiVertex, kUiInsideFragment.c_str()};

// Expects the whole text, #version included. Returns a shader the caller must delete, or 0 with
// the driver's log in error; error may be null.
GLuint Compile(GLenum type, const std::string& text, std::string* error) {
  GLuint s = glCreateShader(type);
  const char* src = text.c_str();
  // The null lengths mean the text ends at its terminating zero. GL copies the source during this
  // call, so text need not outlive it.
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zeroed, so the message is an empty string if the driver writes nothing. A log longer than
    // 2047 characters is cut off.
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// The list is made on the first call. That call must come after this file's constants are
// initialised, so not from the initialiser of a global in another file, or it would take them
// while still unset.
const std::vector<ShaderSources>& AllShaders() {
  static const std::vector<ShaderSources> all{kMesh,   kVertexLit, kVertexLitPlain, kShadow,
                                              kSky,    kSkyCube,   kPresent,        kUi,
                                              kUiText, kUiShadow,  kUiFlat,         kUiFill};
  return all;
}
const ShaderSources& MeshShader() { return kMesh; }
const ShaderSources& VertexLitMeshShader() { return kVertexLit; }
const ShaderSources& VertexLitPlainMeshShader() { return kVertexLitPlain; }
const ShaderSources& ShadowShader() { return kShadow; }
const ShaderSources& SkyShader() { return kSky; }
const ShaderSources& SkyCubeShader() { return kSkyCube; }
const ShaderSources& PresentShader() { return kPresent; }
// There is no default label, so a compiler that warns about unhandled enumerators can point out a
// kind added later without a case.
const ShaderSources& UiShader(UiShaderKind kind) {
  switch (kind) {
    case UiShaderKind::Text:
      return kUiText;
    case UiShaderKind::TextOutline:
      return kUiTextOutline;
    case UiShaderKind::TextShadow:
      return kUiTextShadow;
    case UiShaderKind::Shadow:
      return kUiShadow;
    case UiShaderKind::Flat:
      return kUiFlat;
    case UiShaderKind::Fill:
      return kUiFill;
    case UiShaderKind::Solid:
      return kUiSolid;
    case UiShaderKind::Inside:
      return kUiInside;
    // Leaves the switch instead of returning, which gives the function a result on every path: a
    // value outside the enum also gets the image program.
    case UiShaderKind::Image:
      break;
  }
  return kUi;
}

// The text every shader must begin with; it ends in a newline so that a #define or declaration
// after it starts its own line. The fragment flag matters only for ES, where fragment shaders have
// no default precision for float and sampler2DShadow has none at all: without these lines they
// would not compile. Vertex shaders already default to highp for float and int.
std::string Preamble(ShaderDialect dialect, bool fragment) {
  if (dialect == ShaderDialect::Desktop330) return "#version 330 core\n";
  std::string p = "#version 300 es\n";
  if (fragment)
    p += "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
         "precision highp sampler2DShadow;\n";
  return p;
}

// Returns a program the caller owns, or 0 after freeing whatever was made on the way. The message
// names the shader and the stage that failed, such as "sky fragment shader: " and then the log. On
// success error is left untouched, so callers should go by the return value.
GLuint BuildProgram(const ShaderSources& sources, ShaderDialect dialect, std::string* error) {
  std::string err;
  GLuint vs = Compile(GL_VERTEX_SHADER, Preamble(dialect, false) + sources.vertex, &err);
  if (!vs) {
    if (error) *error = std::string(sources.name) + " vertex shader: " + err;
    return 0;
  }
  GLuint fs = Compile(GL_FRAGMENT_SHADER, Preamble(dialect, true) + sources.fragment, &err);
  if (!fs) {
    // The vertex shader has compiled by now and nothing else holds it, so it would leak if this
    // path returned without deleting it.
    glDeleteShader(vs);
    if (error) *error = std::string(sources.name) + " fragment shader: " + err;
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL keeps it until the program goes. Doing this
  // before the link status is checked covers both outcomes, and deleting the program later frees
  // the shaders too.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  // Two stages that compile can still fail together, for instance when an input of the fragment
  // shader has no output of the same name and type in the vertex shader.
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string(sources.name) + " program: " + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace tethered::render
