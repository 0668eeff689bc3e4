// Frames drawn into an offscreen target and checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/render_settings.h"
#include "platform/ui.h"
#include "runtime/render/render_system.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/themes.h"
#include "tests/fixture/gl_context.h"

namespace tethered {
namespace {

// The game's skies, with each theme's fog.
const std::vector<scenes::Theme>& GameThemes() {
  static Log log;
  static const std::vector<scenes::Theme> themes = scenes::ReadThemes(log).themes;
  return themes;
}

const Sky& GameSky(std::string_view theme) {
  for (const scenes::Theme& t : GameThemes())
    if (t.name == theme) return t.sky;
  ADD_FAILURE() << "no theme " << theme;
  return scenes::StandInTheme().sky;
}

constexpr int kW = 640, kH = 360;

struct Rgb {
  int r, g, b;
};

class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& ctx = testing::CoreContext();
    if (!ctx.ok) GTEST_SKIP() << ctx.why;
    engine = std::make_unique<RuntimeEngine>();
    engine->Get<Log>().SetEcho(false);
    engine->Get<UISystem>().SetScreenSize({kW, kH});
    render = &engine->Get<RenderSystem>();
    render->SetQualityChoice(QualityChoice::High);  // the full look; the low tier's tests say so
    std::string err;
    ASSERT_TRUE(render->InitGraphics(testing::GetProc, false, &err)) << err;
    render->SetOffscreen(true);
    render->SetOutputSize(kW, kH);
    RenderSettings& rs = engine->Get<RenderSettings>();
    rs.fog = false;
    rs.sky.reset();
    rs.clearColor = {0, 0, 0, 1};
  }
  void TearDown() override {
    if (render) render->ShutdownGraphics();
  }

  Camera& AddCamera(Vec3 pos, Vec3 euler = {}) {
    GameObject& o = engine->CreateObject("Camera");
    o.transform().SetPosition(pos);
    o.transform().SetEulerAngles(euler);
    Camera& c = o.AddComponent<Camera>();
    c.clearFlags = CameraClear::SolidColor;
    c.backgroundColor = {0, 0, 0, 1};
    return c;
  }
  MeshRenderer& AddBox(Vec3 pos, Color color, bool unlit, Vec3 size = {1, 1, 1}) {
    GameObject& o = engine->CreateObject("Box");
    o.transform().SetPosition(pos);
    Material m;
    m.color = color;
    m.unlit = unlit;
    return o.AddComponent<MeshRenderer>(Mesh::Box(size), m);
  }
  Light& AddSun(Vec3 euler, float intensity = 1) {
    GameObject& o = engine->CreateObject("Sun");
    o.transform().SetEulerAngles(euler);
    Light& l = o.AddComponent<Light>();
    l.color = {1, 1, 1, 1};
    l.intensity = intensity;
    return l;
  }
  GameObject& AddCanvas() {
    GameObject& o = engine->CreateObject("Canvas");
    o.AddComponent<Canvas>();
    return o;
  }
  // An element of `size` reference pixels centred on the screen.
  GameObject& AddElement(GameObject& parent, Vec2 size, Vec2 offset = {}) {
    GameObject& o = engine->CreateObject("Element", &parent);
    UIRect& r = o.AddComponent<UIRect>();
    r.size = size;
    o.transform().SetLocalPosition({offset.x, offset.y, 0});
    return o;
  }

  void Frame() {
    render->Render();
    ASSERT_TRUE(render->ReadPixels(pixels, width, height));
    ASSERT_EQ(width, kW);
    ASSERT_EQ(height, kH);
  }
  // x from the left, y from the bottom.
  Rgb At(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4];
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<Engine> engine;
  RenderSystem* render = nullptr;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

TEST_F(Draw, UnlitBoxShowsItsColourWhereItStands) {
  AddCamera({0, 0, -5});
  AddBox({0, 0, 0}, {1, 0, 0, 1}, true);
  AddBox({3, 0, 0}, {0, 1, 0, 1}, true);  // to the right of the view centre
  Frame();
  const Rgb centre = At(kW / 2, kH / 2);
  EXPECT_GT(centre.r, 245);
  EXPECT_LT(centre.g, 10);
  const Rgb corner = At(4, 4);
  EXPECT_LT(corner.r + corner.g + corner.b, 10);
  // 3 m right at 5 m with a 60 degree view: x = 0.5 + 0.5 * 3 / (5 * tan 30 * 16/9).
  const float x = (0.5f + 0.5f * 3 / (5 * std::tan(30 * kDegToRad) * kW / kH)) * kW;
  const Rgb green = At(static_cast<int>(x), kH / 2);
  EXPECT_GT(green.g, 245);
  EXPECT_LT(green.r, 10);
  EXPECT_GT(render->LastFrame().drawCalls, 1);
}

// Both tiers light and fog alike: the low tier lights each vertex instead of each pixel.
TEST_F(Draw, SunLightsTheFacesTurnedToIt) {
  AddCamera({0, 0, -5});
  AddBox({0, 0, 0}, {0.8f, 0.8f, 0.8f, 1}, false);
  engine->Get<RenderSettings>().ambientLight = {0.1f, 0.1f, 0.1f, 1};
  engine->Get<RenderSettings>().shadows = false;
  Light& sun = AddSun({0, 0, 0});
  int lit[2] = {};
  for (QualityChoice q : {QualityChoice::High, QualityChoice::Low}) {
    SCOPED_TRACE(q == QualityChoice::High ? "high" : "low");
    render->SetQualityChoice(q);
    sun.transform().SetEulerAngles({0, 0, 0});  // along +Z, from behind the camera onto our face
    Frame();
    const int toward = At(kW / 2, kH / 2).r;
    sun.transform().SetEulerAngles({0, 180, 0});  // back at the camera: that face is in shade
    Frame();
    const int away = At(kW / 2, kH / 2).r;
    EXPECT_LT(away, 40);
    EXPECT_GT(toward, 150);
    lit[q == QualityChoice::Low] = toward;
  }
  // The low tier has no highlight: the face straight on is its colour times sun and ambient.
  EXPECT_NEAR(lit[1], 0.8 * 1.1 * 255, 12);
  EXPECT_GE(lit[0], lit[1]);
}

TEST_F(Draw, ALampLightsWhatIsWithinItsRangeOnly) {
  AddCamera({0, 0, -5});
  AddBox({-1.5f, 0, 0}, {0.8f, 0.8f, 0.8f, 1}, false);
  AddBox({1.5f, 0, 0}, {0.8f, 0.8f, 0.8f, 1}, false);
  engine->Get<RenderSettings>().ambientLight = {0.05f, 0.05f, 0.05f, 1};
  GameObject& lamp = engine->CreateObject("Lamp");
  lamp.transform().SetPosition(
      {-1.5f, 0, -1.5f});  // before the left box's face, 4 m from the right
  Light& l = lamp.AddComponent<Light>();
  l.type = LightType::Point;
  l.color = {1, 0.5f, 0, 1};
  l.range = 3;
  for (QualityChoice q : {QualityChoice::High, QualityChoice::Low, QualityChoice::Lowest}) {
    SCOPED_TRACE(q == QualityChoice::High ? "high" : q == QualityChoice::Low ? "low" : "lowest");
    render->SetQualityChoice(q);
    Frame();
    // The box before the lamp glows in its colour; the one beyond its range sees only ambient.
    const float dx = 1.5f / (5 * std::tan(30 * kDegToRad) * kW / kH) * 0.5f * kW;
    const Rgb lit = At(static_cast<int>(kW / 2 - dx), kH / 2);
    const Rgb dark = At(static_cast<int>(kW / 2 + dx), kH / 2);
    EXPECT_GT(lit.r, 90);
    EXPECT_GT(lit.r, lit.g + 30);
    EXPECT_LT(lit.b, 30);
    EXPECT_LT(dark.r + dark.g + dark.b, 60);
  }
}

// Below high, what no lit lamp reaches is drawn by a program without lamps. It must give the
// picture the program with lamps gives where they add nothing: lit, unlit, glowing and textured
// meshes, in fog, with a lamp that reaches everything but is black.
TEST_F(Draw, MeshesNoLampReachesLookTheSameWithoutTheLampProgram) {
  AddCamera({0, 1, -6});
  AddSun({40, 30, 0}, 0.9f);
  AddBox({-2, 0.5f, 2}, {0.8f, 0.7f, 0.6f, 1}, false);
  AddBox({0, 0.5f, 4}, {0.9f, 0.1f, 0.1f, 1}, true);
  MeshRenderer& glow = AddBox({2, 0.5f, 2}, {0.2f, 0.3f, 0.9f, 1}, false);
  glow.material.emission = {0.3f, 0.1f, 0, 1};
  MeshRenderer& ground = AddBox({0, -0.5f, 30}, {0.5f, 0.6f, 0.4f, 1}, false, {40, 1, 60});
  ground.material.texture = "checker";
  RenderSettings& rs = engine->Get<RenderSettings>();
  rs.fog = true;
  rs.fogDensity = 0.03f;
  rs.fogColor = {0.6f, 0.7f, 0.8f, 1};
  rs.ambientLight = {0.3f, 0.3f, 0.35f, 1};
  GameObject& lampObj = engine->CreateObject("Lamp");
  lampObj.transform().SetPosition({0, 3, 0});
  Light& lamp = lampObj.AddComponent<Light>();
  lamp.type = LightType::Point;
  lamp.color = {0, 0, 0, 1};
  lamp.range = 500;
  for (QualityChoice q : {QualityChoice::Low, QualityChoice::Lowest}) {
    render->SetQualityChoice(q);
    lamp.intensity = 1;  // in the shader, reaching everything, adding nothing
    Frame();
    const std::vector<uint8_t> withLamp = pixels;
    lamp.intensity = 0;  // no lamp lit: the program without lamps
    Frame();
    int off = 0, lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 60;
      for (int c = 0; c < 3; ++c) off += std::abs(pixels[i + c] - withLamp[i + c]) > 2;
    }
    EXPECT_EQ(off, 0) << (q == QualityChoice::Low ? "low" : "lowest");
    EXPECT_GT(lit, kW * kH / 4) << "the scene fills much of the picture";
  }
}

TEST_F(Draw, AScenesMeshesLeaveTheGpuBeforeTheNextScenesArrive) {
  engine->RegisterScene(0, "Boxes", [&](Engine&) {
    AddCamera({0, 0, -5});
    AddBox({0, 0, 0}, {1, 0, 0, 1}, true);
    AddBox({2, 0, 0}, {0, 1, 0, 1}, true, {0.5f, 0.5f, 0.5f});
  });
  engine->RegisterScene(1, "Empty", [&](Engine&) { AddCamera({0, 0, -5}); });
  engine->LoadSceneNow(0);
  Frame();
  Frame();
  EXPECT_EQ(render->LastFrame().gpuMeshes, 2);
  engine->LoadSceneNow(1);
  Frame();
  EXPECT_EQ(render->LastFrame().gpuMeshes, 0);
}

TEST_F(Draw, FogHidesFarObjectsInItsColour) {
  AddCamera({0, 0, 0});
  AddBox({0, 0, 200}, {1, 0, 0, 1}, false, {60, 60, 1});
  AddBox({0, 0, 10}, {1, 0, 0, 1}, false, {0.5f, 0.5f, 0.5f});
  AddSun({0, 0, 0});
  RenderSettings& rs = engine->Get<RenderSettings>();
  rs.fog = true;
  rs.fogDensity = 0.02f;  // exp(-(0.02 * 200)^2) is nothing; at 10 m it is 0.96
  rs.fogColor = {0, 0, 1, 1};
  for (QualityChoice q : {QualityChoice::High, QualityChoice::Low}) {
    SCOPED_TRACE(q == QualityChoice::High ? "high" : "low");
    render->SetQualityChoice(q);
    Frame();
    const Rgb far = At(kW / 2 + 30, kH / 2);  // on the far box, beside the near one
    EXPECT_LT(far.r, 10);
    EXPECT_GT(far.b, 245);
    const Rgb near = At(kW / 2, kH / 2);
    EXPECT_GT(near.r, near.b);
  }
}

TEST_F(Draw, LayerCullDistanceDropsFarObjectsOnThatLayerOnly) {
  Camera& cam = AddCamera({0, 0, 0});
  cam.layerCullDistances[13] = 50;
  struct Case {
    int layer;
    float distance;
    bool drawn;
  };
  const Case cases[] = {{13, 40, true}, {13, 60, false}, {0, 60, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "layer " << c.layer << " at " << c.distance);
    MeshRenderer& box = AddBox({0, 0, c.distance}, {1, 1, 1, 1}, true, {20, 20, 1});
    box.gameObject().SetLayer(c.layer);
    Frame();
    EXPECT_EQ(At(kW / 2, kH / 2).r > 200, c.drawn);
    box.SetEnabled(false);
  }
}

TEST_F(Draw, SunCastsAShadowOnTheGround) {
  AddCamera({0, 6, -8}, {35, 0, 0});
  GameObject& ground = engine->CreateObject("Ground");
  Material g;
  g.color = {0.8f, 0.8f, 0.8f, 1};
  g.smoothness = 0;
  ground.AddComponent<MeshRenderer>(Mesh::Plane({40, 40}), g);
  AddBox({0, 1.5f, 0}, {0.8f, 0.2f, 0.2f, 1}, false, {1, 1, 1});
  AddSun({90, 0, 0});  // straight down: the shadow is right under the box
  engine->Get<RenderSettings>().ambientLight = {0.3f, 0.3f, 0.3f, 1};
  auto* cam = Camera::Main(*engine);
  ASSERT_NE(cam, nullptr);
  // The box floats 1 m up, so the camera sees the ground right under it.
  const Vec3 under = cam->WorldToScreenPoint({0, 0, 0});
  const Vec3 open = cam->WorldToScreenPoint({4, 0, 0});
  Frame();
  EXPECT_TRUE(render->LastFrame().shadows);
  const int shaded = At(static_cast<int>(under.x), static_cast<int>(under.y)).g;
  const int lit = At(static_cast<int>(open.x), static_cast<int>(open.y)).g;
  EXPECT_GT(lit, 150);
  EXPECT_LT(shaded, lit * 0.6f);
}

TEST_F(Draw, SkyThemesDrawAndNoSkyIsTheClearColour) {
  AddCamera({0, 1, 0}, {-30, 0, 0}).clearFlags = CameraClear::Skybox;
  RenderSettings& rs = engine->Get<RenderSettings>();
  rs.clearColor = {1, 0, 0, 1};
  ASSERT_EQ(GameThemes().size(), 5u);
  for (const scenes::Theme& theme : GameThemes()) {
    SCOPED_TRACE(theme.name);
    rs.sky = theme.sky;
    Frame();
    const Rgb top = At(kW / 2, kH - 5);                   // looking up into the sky
    EXPECT_FALSE(top.r > 250 && top.g < 5 && top.b < 5);  // not the clear colour
    EXPECT_GE(top.b, top.r - 40);
  }
  rs.sky.reset();
  Frame();
  const Rgb top = At(kW / 2, kH - 5);
  EXPECT_GT(top.r, 250);
  EXPECT_LT(top.g, 5);
}

// Looking straight at the sun, every theme shows a bright disc, whatever the fog colour.
TEST_F(Draw, SunDiscIsBrightInEverySky) {
  const Vec3 sunEuler{50, -30, 0};  // the level scene's sun
  AddSun(sunEuler, 1.1f);
  // The opposite of the sun's heading: pitched up as far as it is pitched down, turned round.
  Camera& cam = AddCamera({0, 1, 0}, {-sunEuler.x, sunEuler.y + 180, 0});
  cam.clearFlags = CameraClear::Skybox;
  RenderSettings& rs = engine->Get<RenderSettings>();
  rs.fog = true;
  for (const scenes::Theme& theme : GameThemes()) {
    SCOPED_TRACE(theme.name);
    rs.sky = theme.sky;
    rs.fogColor = theme.fog;
    Frame();
    const Rgb c = At(kW / 2, kH / 2);
    EXPECT_GT(c.r + c.g + c.b, 3 * 220) << c.r << " " << c.g << " " << c.b;
  }
}

// The desert dunes dip to the horizon near a heading of -48 degrees; below them the far ground
// keeps the sky's own colours there, with no black or blown-out blot.
TEST_F(Draw, DesertDunesStayInTheSkysColoursAtEveryHeading) {
  Camera& cam = AddCamera({0, 1, 0});
  cam.clearFlags = CameraClear::Skybox;
  RenderSettings& rs = engine->Get<RenderSettings>();
  rs.fog = true;
  rs.fogColor = {0.992f, 0.658f, 0.439f, 1};
  for (const char* theme : {"desert1", "desert2"}) {
    rs.sky = GameSky(theme);
    for (float yaw : {-60.0f, -48.0f, -45.0f, -40.0f, 0.0f, 120.0f}) {
      SCOPED_TRACE(std::string(theme) + " at " + std::to_string(yaw));
      cam.transform().SetEulerAngles({4, yaw, 0});
      Frame();
      int dark = 0, blown = 0;
      for (int y = 0; y < kH / 2 + 20; ++y) {
        const Rgb p = At(kW / 2, y);
        dark += p.r + p.g + p.b < 120;
        blown += p.r > 245 && p.g > 245 && p.b > 245;
      }
      EXPECT_EQ(dark, 0);
      EXPECT_EQ(blown, 0);
    }
  }
}

TEST_F(Draw, SoftwareRenderingPicksTheLowTierUnlessAskedOtherwise) {
  const bool software = render->SoftwareRendering();
  EXPECT_EQ(software, IsSoftwareRenderer(render->GraphicsDescription()));
  render->SetQualityChoice(QualityChoice::Auto);
  EXPECT_EQ(render->Quality(), software ? RenderQuality::Low : RenderQuality::High);
  render->SetQualityChoice(QualityChoice::High);
  EXPECT_EQ(render->Quality(), RenderQuality::High);
}

// With pass timing on, each frame drawn gives one entry, and only the passes it drew take time.
TEST_F(Draw, PassTimingGivesEachFrameItsPassesAndNothingToPassesNotDrawn) {
  AddSun({50, 30, 0});
  AddCamera({0, 4, -8}, {25, 0, 0});
  AddBox({0, -0.5f, 0}, {0.8f, 0.8f, 0.8f, 1}, false, {40, 1, 40});
  AddElement(AddCanvas(), {300, 150}).AddComponent<Image>().color = {0, 0, 1, 1};
  Frame();
  EXPECT_TRUE(render->PassTimings().empty()) << "no timing unless asked";
  render->SetPassTiming(true);
  for (QualityChoice q : {QualityChoice::High, QualityChoice::Low}) {
    render->SetQualityChoice(q);
    const size_t before = render->PassTimings().size();
    Frame();
    Frame();
    ASSERT_EQ(render->PassTimings().size(), before + 2);
    const RenderSystem::PassTimes& t = render->PassTimings().back();
    for (float ms : t) EXPECT_GE(ms, 0);
    EXPECT_GT(t[RenderSystem::kOpaque], 0);
    EXPECT_GT(t[RenderSystem::kInterface], 0);
    EXPECT_EQ(t[RenderSystem::kMap], 0) << "no camera draws into a picture";
    EXPECT_EQ(t[RenderSystem::kSky], 0) << "the camera clears to a colour";
    if (q == QualityChoice::High) {
      EXPECT_GT(t[RenderSystem::kShadows], 0);
      EXPECT_EQ(t[RenderSystem::kPresent], 0) << "no scene picture to scale up";
    } else {
      EXPECT_EQ(t[RenderSystem::kShadows], 0) << "no shadow pass at the low tier";
      EXPECT_GT(t[RenderSystem::kPresent], 0);
    }
  }
  render->SetPassTiming(false);
  const size_t timed = render->PassTimings().size();
  Frame();
  EXPECT_EQ(render->PassTimings().size(), timed);
}

// The low tier: no shadow pass, the scene at half size each way, the interface at full size.
TEST_F(Draw, LowTierDrawsTheSceneSmallerWithoutShadowsAndTheInterfaceSharp) {
  AddSun({50, 30, 0});
  AddCamera({0, 4, -8}, {25, 0, 0});
  AddBox({0, -0.5f, 0}, {0.8f, 0.8f, 0.8f, 1}, false, {40, 1, 40});
  AddBox({0, 1, 0}, {1, 0, 0, 1}, true, {2, 2, 2});
  GameObject& canvas = AddCanvas();
  // 300 x 150 reference pixels, 300 below the centre: 100 x 50 pixels from (270, 55) to (370, 105).
  AddElement(canvas, {300, 150}, {0, -300}).AddComponent<Image>().color = {0, 0, 1, 1};
  Frame();
  EXPECT_TRUE(render->LastFrame().shadows);
  EXPECT_EQ(render->SceneWidth(), kW);
  render->SetQualityChoice(QualityChoice::Low);
  Frame();
  EXPECT_FALSE(render->LastFrame().shadows);
  EXPECT_EQ(render->SceneWidth(), kW / 2);
  EXPECT_EQ(render->SceneHeight(), kH / 2);
  const Rgb red = At(kW / 2, kH / 2 + 10);
  EXPECT_GT(red.r, 240);
  EXPECT_LT(red.g, 15);
  // The panel's edge falls between two pixels, with no blur from the scaled-up scene.
  const Rgb inside = At(270, 80), outside = At(269, 80);
  EXPECT_GT(inside.b, 250);
  EXPECT_LT(inside.r + inside.g, 5);
  EXPECT_GT(outside.r + outside.g, 100);  // the lit ground
  const Rgb top = At(320, 104), above = At(320, 105);
  EXPECT_LT(top.r + top.g, 5);
  EXPECT_GT(above.r + above.g, 100);
}

// The lowest tier: a smaller scene scaled up in whole pixels, nothing beyond the view distance,
// and the map's picture redrawn every other frame but shown on every one.
TEST_F(Draw, LowestTierDrawsLessOfTheSceneAndTheMapEveryOtherFrame) {
  AddCamera({0, 1, 0});
  AddBox({0, 1, 10}, {1, 0, 0, 1}, true, {2, 2, 2});
  const RenderSwitches lowest = SwitchesOf(RenderQuality::Lowest);
  ASSERT_GT(lowest.viewDistance, 0);
  // Wholly beyond the view distance, and still inside the far plane.
  const float far = lowest.viewDistance + 60;
  AddBox({far * 0.3f, 1, far}, {0, 1, 0, 1}, true, {30, 30, 1});
  GameObject& mapCam = engine->CreateObject("MapCamera");
  mapCam.transform().SetPosition({0, 20, 500});
  mapCam.transform().SetEulerAngles({90, 0, 0});
  Camera& map = mapCam.AddComponent<Camera>();
  map.targetTexture = {"MiniMap", 64, 64};
  map.clearFlags = CameraClear::SolidColor;
  map.backgroundColor = {0, 0, 1, 1};
  map.orthographic = true;
  map.orthographicSize = 10;
  GameObject& canvas = AddCanvas();
  AddElement(canvas, {60, 60}, {-500, 250}).AddComponent<Image>().picture = "MiniMap";
  auto farBoxShows = [&] {
    const float x = 0.5f + 0.5f * 0.3f / (std::tan(30 * kDegToRad) * kW / kH);
    return At(static_cast<int>(x * kW), kH / 2).g > 200;
  };
  Frame();
  ASSERT_TRUE(farBoxShows()) << "the far box is in view at the high tier";
  render->SetQualityChoice(QualityChoice::Lowest);
  int cameras = 0;
  for (int i = 0; i < 6; ++i) {
    Frame();
    cameras += render->LastFrame().cameras;
    EXPECT_GT(At(kW / 2 - 160, kH / 2 + 83).b, 240) << "the map's picture on frame " << i;
    EXPECT_FALSE(farBoxShows());
  }
  EXPECT_EQ(cameras, 6 + 3);  // the screen's camera every frame, the map's every other one
  EXPECT_EQ(render->SceneWidth(), static_cast<int>(std::lround(kW * lowest.sceneScale)));
  // The near box's edges are whole pixels of the small picture: red or black, nothing between.
  int between = 0, red = 0;
  for (int x = 0; x < kW; ++x) {
    const Rgb p = At(x, kH / 2 + 8);
    red += p.r > 240;
    between += p.r > 20 && p.r < 230;
  }
  EXPECT_GT(red, 20);
  EXPECT_EQ(between, 0);
}

// The low tier's sky comes from a cube map baked from the same sky: it looks the same, and is
// baked again only when what it shows changes.
TEST_F(Draw, BakedSkyLooksLikeThePerPixelSkyAndIsBakedOnlyOnChange) {
  AddSun({50, -30, 0}, 1.1f);
  Camera& cam = AddCamera({0, 1, 0}, {-5, 20, 0});
  cam.clearFlags = CameraClear::Skybox;
  RenderSettings& rs = engine->Get<RenderSettings>();
  rs.fog = true;
  const int samples[][2] = {{kW / 2, kH / 2}, {40, kH - 20}, {kW - 40, kH / 3}, {kW / 3, 60}};
  for (const scenes::Theme& theme : GameThemes()) {
    SCOPED_TRACE(theme.name);
    rs.sky = theme.sky;
    render->SetQualityChoice(QualityChoice::High);
    Frame();
    std::vector<Rgb> full;
    for (const auto& p : samples) full.push_back(At(p[0], p[1]));
    render->SetQualityChoice(QualityChoice::Low);
    Frame();
    for (size_t i = 0; i < full.size(); ++i) {
      const Rgb b = At(samples[i][0], samples[i][1]);
      EXPECT_NEAR(b.r, full[i].r, 24) << i;
      EXPECT_NEAR(b.g, full[i].g, 24) << i;
      EXPECT_NEAR(b.b, full[i].b, 24) << i;
    }
  }
  Frame();
  const int steady = render->LastFrame().drawCalls;
  Frame();
  EXPECT_EQ(render->LastFrame().drawCalls, steady);  // nothing changed: no bake
  rs.fogColor = {0.9f, 0.5f, 0.3f, 1};
  Frame();
  EXPECT_EQ(render->LastFrame().drawCalls, steady + 6);  // the haze changed: six faces again
  Frame();
  EXPECT_EQ(render->LastFrame().drawCalls, steady);
}

TEST_F(Draw, ImageWithTextAndRoundedCorners) {
  GameObject& canvas = AddCanvas();
  GameObject& panel = AddElement(canvas, {900, 450});  // 300 x 150 screen pixels
  Image& img = panel.AddComponent<Image>();
  img.color = {0, 0.6f, 0, 1};
  img.cornerRadius = 120;  // 40 screen pixels
  GameObject& label = AddElement(panel, {900, 450});
  Text& text = label.AddComponent<Text>();
  text.text = "TETHERED";
  text.fontSize = 120;
  text.color = {1, 1, 1, 1};
  text.bold = true;
  Frame();
  // Panel spans x 170..470, y 105..255.
  const Rgb inside = At(185, 180);
  EXPECT_GT(inside.g, 140);
  EXPECT_LT(inside.r, 10);
  const Rgb cutCorner = At(172, 107);
  EXPECT_LT(cutCorner.g, 20);
  int white = 0;
  for (int y = 150; y < 210; ++y)
    for (int x = 190; x < 450; ++x) {
      const Rgb p = At(x, y);
      if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
    }
  EXPECT_GT(white, 800);    // the letters
  EXPECT_LT(white, 12000);  // but not a filled block
  EXPECT_GT(render->LastFrame().uiElements, 1);
}

// A large panel's inside is drawn apart from its edge. A translucent bevelled button (its
// shadow, its base and its face all large) must show no seam where the two meet: its shading
// runs only up and down, so every row is even from the left edge's rim to the right one's, and
// each column changes smoothly from the bottom edge to the top one.
TEST_F(Draw, ALargeTranslucentButtonHasNoSeamBetweenItsInsideAndItsEdge) {
  GameObject& canvas = AddCanvas();
  GameObject& buttonObj = AddElement(canvas, {600, 450});  // 200 x 150 pixels, x 220..420
  Image& img = buttonObj.AddComponent<Image>();
  img.color = {0.2f, 0.5f, 0.9f, 0.5f};
  img.cornerRadius = 60;  // 20 pixels
  buttonObj.AddComponent<Button>();
  Frame();
  const Rgb middle = At(320, 180);
  EXPECT_GT(middle.b, 60) << "the face shows";
  auto channelsApart = [](Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
  };
  int worstRow = 0, worstColumn = 0;
  for (int y = 130; y <= 230; ++y)
    for (int x = 231; x <= 409; ++x)
      worstRow = std::max(worstRow, channelsApart(At(x, y), At(230, y)));
  for (int x : {232, 260, 320, 380, 408})
    for (int y = 111; y <= 244; ++y)
      worstColumn = std::max(worstColumn, channelsApart(At(x, y), At(x, y - 1)));
  EXPECT_LE(worstRow, 1);
  EXPECT_LE(worstColumn, 2);
  EXPECT_LT(At(221, 106).b, middle.b / 2) << "the corners stay rounded";
}

TEST_F(Draw, CanvasAlphaFadesTheImage) {
  GameObject& canvas = AddCanvas();
  Image& img = AddElement(canvas, {600, 300}).AddComponent<Image>();
  img.color = {1, 1, 1, 1};
  img.SetCanvasAlpha(0.5f);
  Frame();
  const Rgb p = At(kW / 2, kH / 2);
  EXPECT_NEAR(p.r, 128, 4);
}

TEST_F(Draw, FillAmountShowsThatShareOfTheImage) {
  struct Case {
    const char* name;
    FillMethod method;
    int origin;
    float amount;
    Vec2 filledAt, emptyAt;  // fractions of the image rectangle
  };
  const Case cases[] = {
      {"horizontal half", FillMethod::Horizontal, 0, 0.5f, {0.25f, 0.5f}, {0.75f, 0.5f}},
      {"horizontal from the right", FillMethod::Horizontal, 1, 0.5f, {0.75f, 0.5f}, {0.25f, 0.5f}},
      {"vertical half", FillMethod::Vertical, 0, 0.5f, {0.5f, 0.25f}, {0.5f, 0.75f}},
      {"radial quarter", FillMethod::Radial360, 0, 0.25f, {0.7f, 0.7f}, {0.3f, 0.7f}},
  };
  GameObject& canvas = AddCanvas();
  Image& img = AddElement(canvas, {600, 600}).AddComponent<Image>();  // 200 x 200 pixels
  img.color = {0, 0, 1, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    img.fillMethod = c.method;
    img.fillOrigin = c.origin;
    img.fillAmount = c.amount;
    Frame();
    auto at = [&](Vec2 f) {
      return At(static_cast<int>(220 + f.x * 200), static_cast<int>(80 + f.y * 200));
    };
    EXPECT_GT(at(c.filledAt).b, 240);
    EXPECT_LT(at(c.emptyAt).b, 10);
  }
  // Count the blue columns on the middle row for the horizontal half: 100 of 200.
  img.fillMethod = FillMethod::Horizontal;
  img.fillOrigin = 0;
  img.fillAmount = 0.5f;
  Frame();
  int blue = 0;
  for (int x = 0; x < kW; ++x) blue += At(x, 180).b > 128;
  EXPECT_NEAR(blue, 100, 1);
}

TEST_F(Draw, MapCameraTargetShowsOnAnImage) {
  GameObject& mapCam = engine->CreateObject("MapCamera");
  mapCam.transform().SetPosition({0, 20, 0});
  mapCam.transform().SetEulerAngles({90, 0, 0});
  Camera& map = mapCam.AddComponent<Camera>();
  map.targetTexture = {"MiniMap", 128, 128};
  map.clearFlags = CameraClear::SolidColor;
  map.backgroundColor = {0, 0, 0, 1};
  map.orthographic = true;
  map.orthographicSize = 10;
  AddBox({0, 0, 0}, {0, 1, 0, 1}, true, {40, 1, 40});  // fills the map's view
  GameObject& canvas = AddCanvas();
  Image& panel = AddElement(canvas, {300, 300}).AddComponent<Image>();
  panel.picture = "MiniMap";
  Frame();
  const Rgb p = At(kW / 2, kH / 2);
  EXPECT_GT(p.g, 240);
  EXPECT_LT(p.r, 10);
  EXPECT_EQ(render->TargetSize("MiniMap"), (Vec2{128, 128}));
}

// A picture no longer shown leaves the GPU after a while, and comes back when shown again: the
// level previews of a long session are not all held at once.
TEST_F(Draw, APictureUnshownForTenSecondsLeavesTheGpuAndComesBackWhenShown) {
  GameObject& canvas = AddCanvas();
  Image& preview = AddElement(canvas, {600, 400}).AddComponent<Image>();
  preview.picture = "level_1";
  Frame();
  EXPECT_EQ(render->LastFrame().gpuTextures, 1);
  const Rgb shown = At(kW / 2, kH / 2);
  preview.SetEnabled(false);
  for (int i = 0; i < 400; ++i) render->Render();
  EXPECT_EQ(render->LastFrame().gpuTextures, 1) << "a picture shown a moment ago stays";
  for (int i = 0; i < 400; ++i) render->Render();
  EXPECT_EQ(render->LastFrame().gpuTextures, 0);
  preview.SetEnabled(true);
  Frame();
  EXPECT_EQ(render->LastFrame().gpuTextures, 1);
  const Rgb again = At(kW / 2, kH / 2);
  EXPECT_EQ(again.r, shown.r);
  EXPECT_EQ(again.g, shown.g);
  EXPECT_EQ(again.b, shown.b);
  EXPECT_GT(again.r + again.g + again.b, 30) << "the picture, not the black of an empty frame";
}

TEST_F(Draw, PressedButtonSinksWithItsLabel) {
  GameObject& canvas = AddCanvas();
  GameObject& buttonObj = AddElement(canvas, {600, 240});  // 200 x 80 pixels, y 140..220
  Image& img = buttonObj.AddComponent<Image>();
  img.color = {1, 0.5f, 0, 1};
  img.cornerRadius = 30;
  Button& button = buttonObj.AddComponent<Button>();
  auto topRow = [&] {
    for (int y = kH - 1; y >= 0; --y) {
      const Rgb p = At(kW / 2, y);
      if (p.r > 200 && p.g > 80) return y;
    }
    return -1;
  };
  Frame();
  const int up = topRow();
  button.OnPointerDown(PointerEvent{0, {kW / 2, kH / 2}, &buttonObj});
  ASSERT_TRUE(button.Pressed());
  Frame();
  const int down = topRow();
  EXPECT_GT(up, 210);
  EXPECT_LE(down, up - 2);
  const Rgb pressedBody = At(kW / 2, kH / 2);
  button.OnPointerUp(PointerEvent{0, {kW / 2, kH / 2}, &buttonObj});
  Frame();
  EXPECT_LT(pressedBody.r, At(kW / 2, kH / 2).r);  // the press also darkens it
}

}  // namespace
}  // namespace tethered

namespace tethered {
namespace {

// The phone build draws through GLES 3: the same scene and interface must come out the same.
TEST(DrawGles, BoxAndImageUnderGles3) {
  auto& ctx = testing::EsContext();
  if (!ctx.ok) GTEST_SKIP() << ctx.why;
  {
    RuntimeEngine engine;
    engine.Get<Log>().SetEcho(false);
    engine.Get<UISystem>().SetScreenSize({kW, kH});
    RenderSystem& render = engine.Get<RenderSystem>();
    std::string err;
    render.SetQualityChoice(QualityChoice::High);
    ASSERT_TRUE(render.InitGraphics(testing::GetProc, true, &err)) << err;
    render.SetOffscreen(true);
    render.SetOutputSize(kW, kH);
    engine.Get<RenderSettings>().sky = GameSky("mountain");
    GameObject& cam = engine.CreateObject("Camera");
    cam.transform().SetPosition({0, 0, -5});
    cam.AddComponent<Camera>();
    GameObject& box = engine.CreateObject("Box");
    Material m;
    m.color = {1, 0, 0, 1};
    m.unlit = true;
    box.AddComponent<MeshRenderer>(Mesh::Box({1, 1, 1}), m);
    GameObject& sun = engine.CreateObject("Sun");
    sun.transform().SetEulerAngles({50, 30, 0});
    sun.AddComponent<Light>();
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& el = engine.CreateObject("Panel", &canvas);
    el.AddComponent<UIRect>().size = {300, 300};
    el.transform().SetLocalPosition({-600, 0, 0});
    el.AddComponent<Image>().color = {0, 1, 0, 1};
    render.Render();
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(render.ReadPixels(px, w, h));
    auto at = [&](int x, int y) { return &px[(static_cast<size_t>(h - 1 - y) * w + x) * 4]; };
    EXPECT_GT(at(kW / 2, kH / 2)[0], 245);        // the box
    EXPECT_GT(at(kW / 2 - 200, kH / 2)[1], 245);  // the panel, 600 / 3 left of centre
    EXPECT_TRUE(render.LastFrame().shadows);
    // The low tier's baked sky and scaled-up scene work there too.
    render.SetQualityChoice(QualityChoice::Low);
    render.Render();
    ASSERT_TRUE(render.ReadPixels(px, w, h));
    EXPECT_GT(at(kW / 2, kH / 2)[0], 245);
    EXPECT_GT(at(kW / 2 - 200, kH / 2)[1], 245);
    const uint8_t* sky = at(kW / 2, kH - 10);
    EXPECT_GT(sky[2], 100);  // a blue sky, not the black of an empty picture
    EXPECT_FALSE(render.LastFrame().shadows);
    render.ShutdownGraphics();
  }
  testing::CoreContext();
}

}  // namespace
}  // namespace tethered
