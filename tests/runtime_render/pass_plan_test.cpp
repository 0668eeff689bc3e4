// Which cameras a frame draws: decided without a GL context, so it runs headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "runtime/render/render_system.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

// Checks which cameras RenderSystem::CamerasToDraw picks and in what order, without drawing
// anything. Each test gets an engine of its own, since the fixture is made anew, builds a small
// scene of cameras and UI in it, then changes one thing at a time and compares Drawn() with a list
// of names. Covered are hiding by a later camera, cameras switched off, cameras that draw to a
// named target, and opaque overlays.
class PassPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.Get<Log>().SetEcho(false);
    engine.Get<UISystem>().SetScreenSize({1280, 720});
    render = &engine.Get<RenderSystem>();
    render->SetOutputSize(1280, 720);
  }

  // With the defaults a camera paints sky over the whole viewport and so hides the screen cameras
  // before it; a test that wants several drawn must pass another clear or viewport.
  Camera& AddCamera(const std::string& name, float depth, CameraClear clear = CameraClear::Skybox,
                    Rect viewport = {0, 0, 1, 1}) {
    Camera& c = engine.CreateObject(name).AddComponent<Camera>();
    c.depth = depth;
    c.clearFlags = clear;
    c.viewport = viewport;
    return c;
  }
  Image& AddOverlay(Color color) {
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    Image& img = engine.CreateObject("Overlay", &canvas).AddComponent<Image>();
    img.color = color;
    return img;
  }
  std::vector<std::string> Drawn() {
    std::vector<std::string> names;
    for (const Camera* c : render->CamerasToDraw()) names.push_back(c->gameObject().Name());
    return names;
  }

  RuntimeEngine engine;
  RenderSystem* render = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(PassPlan, ALaterCameraThatPaintsTheWholeViewportHidesTheEarlierOne) {
  struct Case {
    const char* name;
    CameraClear clear;
    Rect viewport;
    bool hides;
  };
  const Case cases[] = {
      {"sky over all", CameraClear::Skybox, {0, 0, 1, 1}, true},
      {"solid colour over all", CameraClear::SolidColor, {0, 0, 1, 1}, true},
      {"depth only keeps what is under it", CameraClear::DepthOnly, {0, 0, 1, 1}, false},
      {"no clear keeps what is under it", CameraClear::Nothing, {0, 0, 1, 1}, false},
      {"a corner leaves the rest seen", CameraClear::Skybox, {0.5f, 0.5f, 0.5f, 0.5f}, false},
      {"an empty viewport paints nothing", CameraClear::Skybox, {0, 0, 0, 1}, false},
  };
  Camera& under = AddCamera("Under", -1);
  Camera& over = AddCamera("Over", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    over.clearFlags = c.clear;
    over.viewport = c.viewport;
    // Among the cases that hide nothing, the width decides: the corner, 0.5 wide, gives Under then
    // Over, while a width of 0 drops Over itself.
    const Names expected = c.hides             ? Names{"Over"}
                           : c.viewport.w <= 0 ? Names{"Under"}
                                               : Names{"Under", "Over"};
    EXPECT_EQ(Drawn(), expected);
  }
  // A small camera drawn after a big one is covered only by a yet later one over it all.
  under.viewport = {0.25f, 0.25f, 0.5f, 0.5f};
  over.viewport = {0, 0, 1, 1};
  over.clearFlags = CameraClear::Skybox;
  // Depth 1 puts Under after Over at depth 0. The full-viewport camera is now the earlier one, so
  // it hides nothing.
  under.depth = 1;
  EXPECT_EQ(Drawn(), (Names{"Over", "Under"}));
}

TEST_F(PassPlan, DisabledAndHiddenCamerasAreNotDrawn) {
  // Neither camera clears colour, so B does not hide A. With the default sky clear A would be
  // missing anyway and the checks below would prove nothing.
  Camera& a = AddCamera("A", 0, CameraClear::DepthOnly);
  AddCamera("B", 1, CameraClear::DepthOnly);
  a.SetEnabled(false);
  EXPECT_EQ(Drawn(), Names{"B"});
  a.SetEnabled(true);
  a.gameObject().SetActive(false);
  EXPECT_EQ(Drawn(), Names{"B"});
}

TEST_F(PassPlan, ATargetIsDrawnOnlyWhileAPictureOrAMaterialShowsIt) {
  Camera& map = AddCamera("Map", -10, CameraClear::SolidColor);
  // The name is the link: a picture or material texture called "map" shows this target. Main,
  // though later and full-screen, does not hide a camera that draws elsewhere.
  map.targetTexture = {"map", 256, 256};
  AddCamera("Main", 0);
  EXPECT_EQ(Drawn(), Names{"Main"});  // nobody shows "map"

  GameObject& canvas = engine.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  GameObject& panel = engine.CreateObject("Panel", &canvas);
  panel.AddComponent<UIRect>().size = {300, 300};
  Image& img = panel.AddComponent<Image>();
  img.picture = "map";
  EXPECT_EQ(Drawn(), (Names{"Map", "Main"}));
  img.SetCanvasAlpha(0);
  EXPECT_EQ(Drawn(), Names{"Main"});  // faded out
  img.SetCanvasAlpha(1);
  // The canvas stays off from here on, so below only the box's material can bring Map back.
  canvas.SetActive(false);
  EXPECT_EQ(Drawn(), Names{"Main"});  // its page is hidden

  GameObject& screen = engine.CreateObject("Screen");
  Material m;
  m.texture = "map";
  MeshRenderer& r = screen.AddComponent<MeshRenderer>(Mesh::Box({1, 1, 1}), m);
  EXPECT_EQ(Drawn(), (Names{"Map", "Main"}));  // a surface in the scene shows it
  r.SetEnabled(false);
  EXPECT_EQ(Drawn(), Names{"Main"});
}

TEST_F(PassPlan, AnOpaqueFlatOverlayHidesTheScreenCamerasButNotTheShownTargets) {
  AddCamera("Main", 0);
  Image& overlay = AddOverlay({0, 0, 0, 1});
  EXPECT_TRUE(Drawn().empty());
  struct Case {
    const char* name;
    void (*change)(Image&);
  };
  const Case seeThrough[] = {
      {"half faded", [](Image& i) { i.SetCanvasAlpha(0.5f); }},
      {"translucent colour", [](Image& i) { i.color.a = 0.85f; }},
      {"rounded corners", [](Image& i) { i.cornerRadius = 12; }},
      {"a picture, which may have holes", [](Image& i) { i.picture = "loading"; }},
      {"partly filled", [](Image& i) { i.fillMethod = FillMethod::Horizontal; }},
      {"disabled", [](Image& i) { i.SetEnabled(false); }},
  };
  // Each change opens the overlay in one way. Everything is then put back, and the empty list that
  // ends the round shows that no case leans on the one before.
  for (const Case& c : seeThrough) {
    SCOPED_TRACE(c.name);
    c.change(overlay);
    EXPECT_EQ(Drawn(), Names{"Main"});
    overlay.color = {0, 0, 0, 1};
    overlay.SetCanvasAlpha(1);
    overlay.cornerRadius = 0;
    overlay.picture.clear();
    overlay.fillMethod = FillMethod::None;
    overlay.SetEnabled(true);
    EXPECT_TRUE(Drawn().empty());
  }
  // A picture drawn before the overlay is under it and not seen; one drawn after it is.
  overlay.gameObject().Parent()->SetActive(false);
  Camera& map = AddCamera("Map", -10, CameraClear::SolidColor);
  map.targetTexture = {"map", 256, 256};
  GameObject& canvas = engine.CreateObject("Canvas2");
  canvas.AddComponent<Canvas>();
  GameObject& under = engine.CreateObject("Under", &canvas);
  under.AddComponent<UIRect>();
  under.AddComponent<Image>().picture = "map";
  // Siblings paint in the order they were created, so Cover lies over Under but beneath Above.
  // When Above shows the target, Map returns alone, with Main still covered.
  engine.CreateObject("Cover", &canvas).AddComponent<Image>().color = {0, 0, 0, 1};
  EXPECT_TRUE(Drawn().empty());
  GameObject& above = engine.CreateObject("Above", &canvas);
  above.AddComponent<UIRect>();
  above.AddComponent<Image>().picture = "map";
  EXPECT_EQ(Drawn(), Names{"Map"});
  canvas.SetActive(false);
  overlay.gameObject().Parent()->SetActive(true);

  // Smaller than the screen: the scene shows round it.
  overlay.gameObject().AddComponent<UIRect>().size = {1800, 1080};
  // The size is in canvas units, not output pixels: 1800 exceeds the 1280 pixel width, yet the
  // scene shows. Map stays out because its canvas was just switched off.
  EXPECT_EQ(Drawn(), Names{"Main"});
}

}  // namespace
}  // namespace tethered
