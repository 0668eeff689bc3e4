// What a frame costs to draw: a menu-like scene (road, vehicles, sky, shadows, interface) at
// 1280x720, and the CPU work of building vehicle models and laying out text.
#include <benchmark/benchmark.h>
#include <memory>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/render_settings.h"
#include "platform/ui.h"
#include "runtime/render/font.h"
#include "runtime/render/render_system.h"
#include "runtime/render/vehicle_parts.h"
#include "runtime/root/runtime_engine.h"
#include "runtime/window/window.h"
#include "scenes/themes.h"
#include "scenes/vehicle_record.h"

namespace tethered {
namespace {

// The game's own vehicles and menu sky, read once.
const scenes::VehicleRecord& Vehicles() {
  static Log log;
  static const scenes::VehicleRecord record = scenes::ReadVehicleRecord(log);
  return record;
}

void BuildScene(Engine& e) {
  RenderSettings& rs = e.Get<RenderSettings>();
  const scenes::ThemeTable themes = scenes::ReadThemes(e.Get<Log>());
  rs.sky = themes.Menu(e.Get<Log>()).sky;
  rs.fogColor = themes.Menu(e.Get<Log>()).fog;
  GameObject& cam = e.CreateObject("Camera");
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0, 4.5f, -14});
  cam.transform().SetEulerAngles({12, 0, 0});
  cam.AddComponent<Camera>();
  GameObject& sun = e.CreateObject("Sun");
  sun.transform().SetEulerAngles({45, -30, 0});
  sun.AddComponent<Light>();
  Material grass;
  grass.texture = "grass";
  grass.textureScale = {40, 40};
  e.CreateObject("Ground").AddComponent<MeshRenderer>(Mesh::Plane({400, 400}), grass);
  Material road;
  road.texture = "road";
  RoadPieceShape piece;
  piece.length = 20;
  piece.turnAngle = 10;
  Vec3 at{0, 0.02f, -20};
  float yaw = 0;
  for (int i = 0; i < 20; ++i) {
    GameObject& o = e.CreateObject("Road");
    o.transform().SetPosition(at);
    o.transform().SetEulerAngles({0, yaw, 0});
    o.AddComponent<MeshRenderer>(Mesh::RoadPiece(piece), road);
    const RoadPieceEnd end = Mesh::RoadPieceEndOf(piece);
    at = o.transform().TransformPoint(end.position);
    yaw += end.yaw;
  }
  for (int i = 0; i < 6; ++i) {
    GameObject& v = e.CreateObject("Vehicle");
    v.transform().SetPosition({-7.5f + i * 3.0f, 0, -2 + (i % 2) * 5.0f});
    render::BuildVehicleMeshesNow(*BuildVehicleModel(v, Vehicles().garage[i].look).root);
  }
  GameObject& canvas = e.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  for (int i = 0; i < 12; ++i) {
    GameObject& b = e.CreateObject("Button", &canvas);
    UIRect& r = b.AddComponent<UIRect>();
    r.size = {300, 110};
    b.transform().SetLocalPosition({(i % 4) * 340.0f - 510, (i / 4) * 140.0f - 300, 0});
    Image& img = b.AddComponent<Image>();
    img.color = {0.2f, 0.6f, 0.9f, 1};
    img.cornerRadius = 30;
    b.AddComponent<Button>();
    GameObject& l = e.CreateObject("Label", &b);
    l.AddComponent<UIRect>().size = {300, 110};
    Text& t = l.AddComponent<Text>();
    t.text = "Button " + std::to_string(i);
    t.bold = true;
  }
}

// The menu-like scene in a 1280x720 offscreen frame; null (the benchmark skipped) without GL.
struct MenuScene {
  RuntimeEngine engine;
  OffscreenGraphics gfx{engine, 1280, 720};
};
std::unique_ptr<MenuScene> OpenMenuScene(benchmark::State& state) {
  auto scene = std::make_unique<MenuScene>();
  scene->engine.Get<Log>().SetEcho(false);
  if (!scene->gfx.Ok()) {
    state.SkipWithError(scene->gfx.Error().c_str());
    return nullptr;
  }
  BuildScene(scene->engine);
  return scene;
}

void BM_DrawMenuScene(benchmark::State& state) {
  auto scene = OpenMenuScene(state);
  if (!scene) return;
  RuntimeEngine& engine = scene->engine;
  OffscreenGraphics& gfx = scene->gfx;
  engine.Get<RenderSettings>().shadows = state.range(0) != 0;
  RenderSystem& r = gfx.Renderer();
  r.SetQualityChoice(state.range(1) ? QualityChoice::High : QualityChoice::Low);
  r.Render();
  r.Finish();
  for (auto _ : state) {
    r.Render();
    r.Finish();
  }
  state.counters["draws"] = r.LastFrame().drawCalls;
  state.counters["triangles"] = r.LastFrame().triangles;
}
// At each quality tier (0 low, 1 high), with and without the sun's shadows.
BENCHMARK(BM_DrawMenuScene)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"shadows", "high"})
    ->Unit(benchmark::kMillisecond);

// Each rung of auto's ladder, one switch off per rung: the frame as drawn, then the mean of
// each pass with the GPU finished after it (ms; counters named after the passes).
void BM_DrawMenuSceneRung(benchmark::State& state) {
  auto scene = OpenMenuScene(state);
  if (!scene) return;
  RenderSystem& r = scene->gfx.Renderer();
  const int rung = static_cast<int>(state.range(0));
  r.SetQualityStep(rung);
  state.SetLabel(std::string(QualityLadder()[rung].name));
  r.Render();
  r.Finish();
  for (auto _ : state) {
    r.Render();
    r.Finish();
  }
  // The same frames again, pass by pass.
  r.SetPassTiming(true);
  constexpr int kTimed = 30;
  for (int i = 0; i < kTimed; ++i) r.Render();
  r.SetPassTiming(false);
  RenderSystem::PassTimes sum{};
  for (const auto& f : r.PassTimings())
    for (int p = 0; p < RenderSystem::kPasses; ++p) sum[p] += f[p];
  const double n = static_cast<double>(std::max<size_t>(r.PassTimings().size(), 1));
  for (int p = 0; p < RenderSystem::kPasses; ++p)
    if (sum[p] > 0) state.counters[std::string(RenderSystem::PassName(p))] = sum[p] / n;
  state.counters["draws"] = r.LastFrame().drawCalls;
}
BENCHMARK(BM_DrawMenuSceneRung)
    ->DenseRange(0, static_cast<int>(QualityLadder().size()) - 1)
    ->ArgName("rung")
    ->Unit(benchmark::kMillisecond);

void BM_BuildVehicleModel(benchmark::State& state) {
  RuntimeEngine engine;
  GameObject& holder = engine.CreateObject("Holder");
  int i = 0;
  for (auto _ : state) {
    // The objects and the meshes, as when a model is first shown.
    VehicleModel m = BuildVehicleModel(holder, Vehicles().garage[i++ % 30].look);
    render::BuildVehicleMeshesNow(*m.root);
    benchmark::DoNotOptimize(m.body);
    engine.Destroy(*m.root);
    engine.Step();
  }
}
BENCHMARK(BM_BuildVehicleModel)->Unit(benchmark::kMicrosecond);

void BM_LayoutLabel(benchmark::State& state) {
  render::Font font;
  std::string err;
  if (!font.LoadAsset("fonts/DejaVuSans.ttf", &err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  for (auto _ : state) {
    auto g = render::LayoutText(font, "Skyways International Circuit 23 / 25", 40, {0, 0, 600, 200},
                                TextAlign::Center);
    benchmark::DoNotOptimize(g.data());
  }
}
BENCHMARK(BM_LayoutLabel)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tethered

BENCHMARK_MAIN();
