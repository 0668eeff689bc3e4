// Shows each page of the level scene's interface in turn over a small stretch of course, one
// second apiece, and saves a picture of each; or, given layout files, each of them as it shows.
// Usage:
//   tethered_pages_preview [--size WxH] [--out DIR]
//                          [--layout FILE[,FILE...]]... [--repeat NAME=COUNT]...
// A layout FILE is a path, or an asset name ("ui/menu_store.json"); files joined by commas show
// together (the help marks take the places of the controls). Every object at the top of a file
// is shown; a fault in a file is printed and makes the exit status 1.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/render_settings.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"
#include "runtime/window/window.h"
#include "scenes/level_pages.h"
#include "scenes/page_layout.h"
#include "scenes/themes.h"
#include "scenes/vehicle_record.h"

namespace tethered {
namespace {

// One entry of the timeline. main() takes the picture's file name and its moment from it in both
// modes, while `show` is called by Stager alone, so the stages made for layout files leave it
// empty.
struct Stage {
  std::string name;
  std::function<void(scenes::LevelPages&, Engine&)> show;
  double seconds = 1;  // how long it shows; the picture is taken just before its end
};

// A straight stretch of raised road with the two chained vehicles on it, seen from behind.
void BuildBackdrop(Engine& e) {
  // Vehicles and sky come from the game's own records, so the pages are judged against real
  // colours. The garage must hold at least 13 vehicles, since entries 0 and 12 are read below
  // without a check.
  const scenes::ThemeTable themes = scenes::ReadThemes(e.Get<Log>());
  const scenes::VehicleRecord vehicles = scenes::ReadVehicleRecord(e.Get<Log>());
  e.Get<RenderSettings>().sky = themes.Menu(e.Get<Log>()).sky;
  GameObject& sun = e.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>().intensity = 1.1f;
  RoadPieceShape road;
  road.length = 300;
  road.width = 12;
  road.thickness = 1.2f;
  Material asphalt;
  asphalt.texture = "road";
  GameObject& deck = e.CreateObject("Road");
  deck.transform().SetPosition({0, 8, -20});
  deck.AddComponent<MeshRenderer>(Mesh::RoadPiece(road), asphalt);
  Material grass;
  grass.color = {0.5f, 0.66f, 0.32f, 1};
  grass.texture = "grass";
  GameObject& ground = e.CreateObject("Ground");
  ground.transform().SetPosition({0, 0, 100});
  ground.AddComponent<MeshRenderer>(Mesh::Plane({600, 400}, {30, 20}), grass);
  GameObject& cars = e.CreateObject("Cars");
  // The group sits at the deck's height, 8, so the cars' own offsets need only place them sideways
  // and along the road.
  cars.transform().SetPosition({0, 8, 0});
  BuildVehicleModel(cars, vehicles.garage[0].look, "Player")
      .root->transform()
      .SetLocalPosition({-2.4f, 0, 0});
  BuildVehicleModel(cars, vehicles.garage[12].look, "Ai")
      .root->transform()
      .SetLocalPosition({2.4f, 0, 4});
  GameObject& cam = e.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  // x is the player car's -2.4, which puts that car straight ahead; the camera is 9 behind it and
  // 4 above the deck.
  cam.transform().SetPosition({-2.4f, 12, -9});
  cam.transform().SetEulerAngles({14, 0, 0});
  cam.AddComponent<Camera>().fieldOfView = 55;
}

// Shows the stages one after another.
class Stager : public Component {
 public:
  // Both fields are filled in by main() once the component exists and must be set before the first
  // Update that shows a stage.
  std::vector<Stage> stages;
  scenes::LevelPages pages;
  // Finds the stage from the running sum of durations, so stages may differ in length. At 9.5 s
  // the first eight stages end at 8 and level_complete ends at 11, so index 8 is picked.
  void Update() override {
    const double now = engine().time().unscaledTime;
    int i = 0;
    for (double end = 0; i < static_cast<int>(stages.size()); ++i)
      if (now < (end += stages[i].seconds)) break;
    // Each stage is set up once, on the first frame that falls in it. Past the last stage nothing
    // changes, so that stage stays up until the window closes.
    if (i == shown_ || i >= static_cast<int>(stages.size())) return;
    shown_ = i;
    // Hide first, then show: a stage turns on only what it needs and relies on the rest being off.
    Reset();
    stages[i].show(pages, engine());
  }

 private:
  // Hides what a stage may have turned on. Texts, colours and scales are left as they were, so a
  // stage that depends on one must set it itself or come before the stage that changes it:
  // hud_warning's red clock follows the plain one of hud_controls.
  void Reset() {
    auto& ui = engine().Get<UISystem>();
    // Lifts the two fingers that hud_controls puts down. Without this the pedal and the steering
    // button would still be held in hud_warning, which shows the same controls.
    for (int f : {1, 2}) ui.InjectTouch(f, {0, 0}, TouchPhase::Ended);
    for (GameObject* o : {pages.instruction_1, pages.instruction_2, pages.help, pages.handHelp,
                          &pages.countDownTxt->gameObject(), pages.levelCompletePage,
                          pages.levelFailPage, pages.pausePage, pages.preLevelFailPage,
                          pages.loading, &pages.outOfTimeTxt->gameObject()})
      o->SetActive(false);
    for (GameObject* o : pages.celebration) o->SetActive(false);
    pages.controls->SetActive(false);
  }
  // -1 matches no index, so stage 0 counts as new on the first Update.
  int shown_ = -1;
};

// Puts a finger down in the middle of the object's screen rectangle and leaves it there: x 100 and
// width 60 give 130. Stager::Reset lifts fingers 1 and 2 only, so another number would have to be
// added there.
void Centre(Engine& e, GameObject& o, int finger) {
  Rect r = e.Get<UISystem>().ScreenRect(o);
  e.Get<UISystem>().InjectTouch(finger, {r.x + r.w / 2, r.y + r.h / 2}, TouchPhase::Began);
}

// The pages are passed in when a stage is shown rather than captured, because main() needs this
// list for its timings before the scene has built them.
std::vector<Stage> Stages() {
  using P = scenes::LevelPages;
  return {
      {"instruction_1", [](P& p, Engine&) { p.instruction_1->SetActive(true); }},
      {"instruction_2", [](P& p, Engine&) { p.instruction_2->SetActive(true); }},
      {"help",
       [](P& p, Engine&) {
         p.help->SetActive(true);
         p.handHelp->SetActive(true);
       }},
      {"countdown",
       [](P& p, Engine&) {
         p.countDownTxt->gameObject().SetActive(true);
         p.countDownTxt->text = std::to_string(3);
         p.countDownTxt->transform().SetLocalScale({3, 3, 1});
       }},
      {"hud_controls",
       [](P& p, Engine& e) {
         p.controls->SetActive(true);
         p.timeToReachText->text = "1:14";
         p.aiSpeedTxtDescription->text = "Ai Speed is 40 Maintain The Same Speed.";
         p.totalCoins->text = "1250";
         // Gas and left held by two fingers: the pressed look.
         Centre(e, *p.controls->FindChild("GasPedal"), 1);
         Centre(e, *p.controls->FindChild("SteerLeft"), 2);
       }},
      {"hud_warning",
       [](P& p, Engine&) {
         p.controls->SetActive(true);
         p.timeToReachText->text = "0:09";
         p.timeToReachText->color = {1, 0.2f, 0.2f, 1};
         p.outOfTimeTxt->gameObject().SetActive(true);
       }},
      {"prefail_crashed",
       [](P& p, Engine&) {
         p.preLevelFailPage->SetActive(true);
         // The two pre-fail stages share a page, so each sets both headings instead of trusting
         // what the other left.
         p.youCrashed->SetActive(true);
         p.timeUp->SetActive(false);
       }},
      {"prefail_timeup",
       [](P& p, Engine&) {
         p.preLevelFailPage->SetActive(true);
         p.youCrashed->SetActive(false);
         p.timeUp->SetActive(true);
       }},
      {"level_complete",
       [](P& p, Engine&) {
         p.levelRewardTxt->text = "150";
         p.totalScoreTxt->text = p.completeTotalCoinsText->text = "1250";
         p.levelCompletePage->SetActive(true);
         for (GameObject* o : p.celebration) o->SetActive(true);
       },
       3},
      {"level_fail",
       [](P& p, Engine&) {
         p.failTotalCoinsText->text = "1250";
         p.levelFailPage->SetActive(true);
       }},
      {"pause", [](P& p, Engine&) { p.pausePage->SetActive(true); }},
      {"loading", [](P& p, Engine&) { p.loading->SetActive(true); }},
  };
}

// Layout files: each group on a canvas of its own, shown one after another.
struct LayoutGroup {
  std::string name;  // of the picture
  std::vector<std::string> files;
};

// Gives each canvas one second by index, at 2.7 s canvas 2. This must agree with the default
// Stage::seconds that main() uses to time the pictures.
class LayoutStager : public Component {
 public:
  std::vector<GameObject*> canvases;
  void Update() override {
    const int i = static_cast<int>(engine().time().unscaledTime);
    if (i == shown_ || i >= static_cast<int>(canvases.size())) return;
    for (int k = 0; k < static_cast<int>(canvases.size()); ++k) canvases[k]->SetActive(k == i);
    // Pages start hidden; the preview shows what each file holds at its top.
    for (GameObject* o : canvases[i]->Children()) o->SetActive(true);
    shown_ = i;
  }

 private:
  int shown_ = -1;
};

// Loads the files of a group onto one canvas, in the order given. A file on disk wins over an
// asset of the same name; whatever is not a regular file is tried as an asset name. The error code
// keeps a failed lookup from throwing.
void LoadGroup(scenes::PageLayouts& ui, const LayoutGroup& group, GameObject& canvas) {
  for (const std::string& file : group.files) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
      std::ifstream in(file, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      ui.LoadText(file, text.str(), &canvas);
    } else {
      ui.Load(file, &canvas);
    }
  }
}

}  // namespace
}  // namespace tethered

int main(int argc, char** argv) {
  using namespace tethered;
  int w = 1280, h = 720;
  std::filesystem::path out = ".";
  std::vector<LayoutGroup> groups;
  std::map<std::string, int> repeats;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    char repeatName[64];
    int count = 0;
    // The value is checked before it is consumed, so "640x" or "0x720" falls through to the usage
    // message.
    if (a == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2 && w > 0 &&
        h > 0) {
      ++i;
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--layout" && i + 1 < argc) {
      LayoutGroup g;
      std::stringstream list(argv[++i]);
      // Empty names are dropped: "a.json,,b.json" gives two files, and a lone comma adds no group.
      for (std::string file; std::getline(list, file, ',');)
        if (!file.empty()) g.files.push_back(file);
      if (g.files.empty()) continue;
      // The first file names the picture: "ui/menu_store.json" becomes "menu_store", saved at the
      // default size as menu_store_1280x720.png.
      g.name = std::filesystem::path(g.files.front()).stem().string();
      groups.push_back(std::move(g));
    } else if (a == "--repeat" && i + 1 < argc &&
               std::sscanf(argv[i + 1], "%63[^=]=%d", repeatName, &count) == 2 && count >= 0) {
      repeats[repeatName] = count;
      ++i;
    } else {
      std::fprintf(stderr,
                   "usage: tethered_pages_preview [--size WxH] [--out DIR] "
                   "[--layout FILE[,FILE...]]... [--repeat NAME=COUNT]...\n");
      return 2;
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  RuntimeEngine engine;
  std::vector<Stage> stages;
  // Written by the layout scene's builder through its reference capture and read after the window
  // closes; it stays 0 when the built-in pages are shown.
  size_t faults = 0;
  if (groups.empty()) {
    stages = Stages();
    engine.RegisterScene(0, "PagesPreview", [&](Engine& e) {
      BuildBackdrop(e);
      auto& stager = e.CreateObject("Stager").AddComponent<Stager>();
      stager.stages = stages;
      stager.pages = scenes::BuildLevelPages(e, {});
    });
  } else {
    for (const LayoutGroup& g : groups) stages.push_back({g.name, {}});
    engine.RegisterScene(0, "LayoutPreview", [&](Engine& e) {
      BuildBackdrop(e);
      scenes::PageLayouts ui(e);
      // Repeat counts are set before any group loads, so they are in place for all of them.
      for (const auto& [name, count] : repeats) ui.SetRepeat(name, count);
      auto& stager = e.CreateObject("Stager").AddComponent<LayoutStager>();
      for (const LayoutGroup& g : groups) {
        GameObject& canvas = e.CreateObject("Preview " + g.name);
        canvas.AddComponent<Canvas>();
        LoadGroup(ui, g, canvas);
        // Starts hidden; LayoutStager turns on the canvas whose second has come.
        canvas.SetActive(false);
        // Same order as `stages`, which pairs each canvas with its picture's name.
        stager.canvases.push_back(&canvas);
      }
      faults = ui.Errors().size();
    });
  }
  WindowOptions opt;
  opt.width = w;
  opt.height = h;
  opt.vsync = false;
  opt.fixedStep = 1.0 / 60;
  double total = 0;
  for (const auto& s : stages) total += s.seconds;
  opt.seconds = total;
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  double start = 0;
  for (const auto& s : stages) {
    // `start` is now the end of this stage, so level_complete, running from 8 to 11, is taken at
    // 10.9, when its page has had time to settle.
    start += s.seconds;
    opt.screenshots.push_back({(out / (s.name + "_" + size + ".png")).string(), start - 0.1});
  }
  opt.onStart = [](Engine& e) { e.LoadSceneNow(0); };
  const int status = RunWindowed(engine, opt);
  // A failure of the run itself keeps its own status; layout faults only turn a 0 into 1.
  if (status == 0 && faults > 0) {
    std::fprintf(stderr, "tethered_pages_preview: %zu fault%s in the layouts\n", faults,
                 faults == 1 ? "" : "s");
    return 1;
  }
  return status;
}
