// Pages from layout files: the shipped files load without a fault, and a broken file is a
// message that names the file and the object while the rest of the page is built and works.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/ui.h"
#include "scenes/page_layout.h"
#include "scenes/scenes.h"
#include "tests/fixture/game_harness.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

namespace fs = std::filesystem;
using scenes::LayoutOperations;
using scenes::PageLayouts;

constexpr int kLayoutScene = 91;

// Builds a scene of its own from layout texts, as the game's scenes build theirs.
class Layouts : public ::testing::Test {
 protected:
  void SetUp() override { h.engine().Get<Log>().SetEcho(false); }

  // Loads `files` (name, text) in order on a canvas; `then` runs inside the scene's build.
  void Build(std::vector<std::pair<std::string, std::string>> files,
             std::function<void(PageLayouts&)> then = {}) {
    Engine& e = h.engine();
    e.RegisterScene(kLayoutScene, "LayoutTest", [this, files, then](Engine& en) {
      ui = std::make_unique<PageLayouts>(en);
      GameObject& canvas = en.CreateObject("Canvas");
      canvas.AddComponent<Canvas>();
      for (const auto& [name, text] : files) ui->LoadText(name, text, &canvas);
      if (then) then(*ui);
    });
    e.LoadSceneNow(kLayoutScene);
    h.Frames(1);
  }
  bool Logged(const std::string& fragment) const {
    return std::any_of(ui->Errors().begin(), ui->Errors().end(),
                       [&](const std::string& m) { return m.find(fragment) != std::string::npos; });
  }
  std::string AllErrors() const {
    std::string all;
    for (const std::string& m : ui->Errors()) all += m + "\n";
    return all;
  }

  testing::GameHarness h;
  std::unique_ptr<PageLayouts> ui;
};

std::string Page(const std::string& children) {
  return R"({"objects": [{"name": "Page", "children": [)" + children + "]}]}";
}

// Each fault is reported with the file and the object's path, and the page is still built with
// the faulty part at its default. Would fail if a fault crashed, threw, stopped the rest of the
// page or went unreported.
TEST_F(Layouts, EachFaultNamesTheFileAndTheObjectAndLeavesTheRestBuilt) {
  struct Case {
    const char* what;
    std::string json;
    std::vector<std::string> messages;
    std::function<void(PageLayouts&)> check;
  };
  const Case cases[] = {
      {"unknown key",
       Page(R"({"name": "Panel", "kind": "image", "colour": "red", "color": "green"})"),
       {"ui/broken.json: Page/Panel.colour: unknown field, ignored"},
       [](PageLayouts& ui) {
         EXPECT_FLOAT_EQ(ui.ImageAt("Panel").color.g, 0.72f);  // the rest of it holds
       }},
      {"wrong type",
       Page(R"({"name": "Title", "kind": "text", "text": "HELLO", "fontSize": "big"})"),
       {"ui/broken.json: Page/Title.fontSize: must be a number from 1 to 1000, got a string"},
       [](PageLayouts& ui) {
         EXPECT_EQ(ui.TextAt("Title").text, "HELLO");
         EXPECT_EQ(ui.TextAt("Title").fontSize, Text{}.fontSize);
       }},
      {"out of range",
       Page(R"({"name": "Box", "kind": "image", "color": [2, 0, 0], "size": [-5, 10]})"),
       {"Page/Box.color: must be [r, g, b] or [r, g, b, a], each from 0 to 1, got [2,0,0]",
        "Page/Box.size[0]: must be a number from 0 to 100000, got -5"},
       [](PageLayouts& ui) {
         EXPECT_EQ(ui.Object("Box").GetComponent<UIRect>()->size.x, UIRect{}.size.x);
       }},
      {"missing picture",
       Page(R"({"name": "Badge", "kind": "image", "picture": "no_such_picture", "color": "gold"})"),
       {"ui/broken.json: Page/Badge.picture: no picture named \"no_such_picture\""},
       [](PageLayouts& ui) {
         EXPECT_EQ(ui.ImageAt("Badge").picture, "");  // a flat panel of its colour
         EXPECT_FLOAT_EQ(ui.ImageAt("Badge").color.r, 1);
       }},
      {"unknown style, colour, kind and motion",
       Page(R"({"name": "Odd", "style": "fancy", "kind": "text", "color": "mauve",
               "show": [{"tween": "Wobble"}]},
              {"name": "Odder", "kind": "widget"})"),
       {"Page/Odd.style: no style named \"fancy\"", "Page/Odd.color: no colour named \"mauve\"",
        "Page/Odd.show[0].tween: must be one of", "Page/Odder.kind: must be one of"},
       [](PageLayouts& ui) {
         EXPECT_NE(ui.Object("Odd").GetComponent<Text>(), nullptr);
         EXPECT_TRUE(ui.Object("Odder").ActiveInHierarchy());
       }},
      {"motion target missing",
       Page(R"({"name": "Row", "show": [{"tween": "ScaleUI", "buttons": ["Nope"]}]})"),
       {"Page/Row.show[0].buttons: no object \"Nope\" under \"Row\""},
       [](PageLayouts& ui) { EXPECT_TRUE(ui.Has("Row")); }},
      {"not JSON",
       R"({"objects": [{"name": )",
       {"ui/broken.json: is not valid JSON (", "no object \"Page\""},
       [](PageLayouts& ui) {
         // What the scene asks for is a stand-in that never shows.
         EXPECT_FALSE(ui.Object("Page").ActiveInHierarchy());
       }},
      {"objects not a list",
       R"({"objects": {"name": "Page"}})",
       {"ui/broken.json: objects: must be a list of objects, got an object"},
       [](PageLayouts& ui) { EXPECT_FALSE(ui.Has("Page")); }},
      {"object not an object",
       Page(R"(3, {"name": "After"})"),
       {"ui/broken.json: Page.children[0]: must be an object, got a number"},
       [](PageLayouts& ui) { EXPECT_TRUE(ui.Has("After")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build({{"ui/broken.json", c.json}}, c.check);
    for (const std::string& m : c.messages) EXPECT_TRUE(Logged(m)) << m << "\nin\n" << AllErrors();
    // Logged for whoever reads the game's log, too.
    EXPECT_TRUE(h.engine().Get<Log>().Contains(c.messages.front()));
  }
}

// An operation the scene does not offer is an error naming the button; the button does nothing
// for it and still runs the operations it names that exist.
TEST_F(Layouts, AnUnknownOperationLeavesItsButtonDeafToItAlone) {
  int counted = 0;
  std::string lastArg;
  Build({{"ui/buttons.json",
          Page(R"({"name": "Go", "kind": "button", "caption": "GO", "size": [200, 100],
                   "onClick": ["Explode", "Count:7"]},
                  {"name": "Stop", "kind": "button", "size": [200, 100], "pos": [0, 300],
                   "onClick": "Nothing"})")}},
        [&](PageLayouts& ui) {
          LayoutOperations ops;
          ops["Count"] = [&](GameObject& button, const std::string& arg) {
            ++counted;
            lastArg = button.Name() + " " + arg;
          };
          ui.Bind(ops);
        });
  EXPECT_TRUE(Logged("ui/buttons.json: Page/Go.onClick: unknown operation \"Explode\""));
  EXPECT_TRUE(Logged("ui/buttons.json: Page/Stop.onClick: unknown operation \"Nothing\""));
  ASSERT_TRUE(h.engine().Get<UISystem>().Tap(ui->Object("Go")));
  ASSERT_TRUE(h.engine().Get<UISystem>().Tap(ui->Object("Stop")));
  h.Frames(2);
  EXPECT_EQ(counted, 1);
  EXPECT_EQ(lastArg, "Go 7");
}

// Ids and names reach objects across every file of the set; what is missing or ambiguous is a
// message and a stand-in, never a null the wiring would follow.
TEST_F(Layouts, LookUpsAcrossFilesWithStandInsForWhatIsMissing) {
  Build({{"ui/one.json", Page(R"({"name": "Label", "kind": "text", "text": "one"},
                                {"name": "Twin", "kind": "text"}, {"name": "Twin", "kind": "text"})")},
         {"ui/two.json", R"({"objects": [{"name": "Other", "id": "other",
                              "children": [{"name": "Label", "kind": "text", "text": "two"}]}]})"}});
  EXPECT_EQ(ui->TextAt("other/Label").text, "two");  // by id, then children by name
  EXPECT_EQ(ui->TextAt("Page/Label").text, "one");
  EXPECT_TRUE(ui->Errors().empty()) << AllErrors();

  GameObject& missing = ui->Object("Nowhere");
  EXPECT_TRUE(Logged("no object \"Nowhere\" in ui/one.json, ui/two.json"));
  EXPECT_FALSE(missing.ActiveInHierarchy());
  missing.SetActive(true);  // a scene showing it still shows nothing
  EXPECT_FALSE(missing.ActiveInHierarchy());
  ui->TextAt("Twin");
  EXPECT_TRUE(Logged("2 objects are named \"Twin\""));
  Text& notText = ui->TextAt("Page");
  EXPECT_TRUE(Logged("\"Page\" is no text"));
  EXPECT_FALSE(notText.gameObject().ActiveInHierarchy());
}

// A repeated object is built once per count, numbered through "{n}"; "rectOf" takes the place of
// an object built before it.
TEST_F(Layouts, RepeatsAreNumberedAndRectanglesCanBeShared) {
  Engine& e = h.engine();
  e.RegisterScene(kLayoutScene, "LayoutTest", [this](Engine& en) {
    ui = std::make_unique<PageLayouts>(en);
    ui->SetRepeat("cards", 3);
    GameObject& canvas = en.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    ui->LoadText("ui/cards.json", Page(R"(
        {"name": "Card{n}", "repeat": "cards", "pos": [100, 0], "size": [50, 60],
         "anchor": "topLeft", "children": [{"name": "Label", "kind": "text", "text": "No. {n}"}]},
        {"name": "Mark", "rectOf": "Card2"},
        {"name": "None{n}", "repeat": "unset"})"),
                 &canvas);
  });
  e.LoadSceneNow(kLayoutScene);
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(ui->TextAt("Card" + std::to_string(n) + "/Label").text, "No. " + std::to_string(n));
  EXPECT_FALSE(ui->Has("Card4"));
  const UIRect* mark = ui->Object("Mark").GetComponent<UIRect>();
  EXPECT_EQ(mark->size.y, 60);
  EXPECT_EQ(mark->anchor.x, 0);
  EXPECT_EQ(ui->Object("Mark").transform().LocalPosition().x, 100);
  EXPECT_TRUE(ui->Has("None1"));  // a count never set builds one
  EXPECT_TRUE(ui->Errors().empty()) << AllErrors();
}

// Every layout the game ships loads without a single fault, and the real scenes log none.
TEST_F(Layouts, ShippedLayoutsHaveNoFault) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(AssetDir() / "ui")) {
    const std::string name = "ui/" + entry.path().filename().string();
    if (name == "ui/styles.json") continue;
    Asset a = ReadAsset(name);
    ASSERT_TRUE(a) << a.error;
    files.emplace_back(name, std::string(a.Text()));
  }
  // In name order the controls come before the help that shares their places.
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 20u);
  Build(files);
  EXPECT_TRUE(ui->Errors().empty()) << AllErrors();

  testing::LevelRun run;
  run.game.engine().Get<Log>().SetEcho(false);
  run.EnterFromMenu(1);
  run.game.Run(1);
  EXPECT_EQ(run.game.engine().Get<Log>().Count(LogLevel::Error), 0);
  for (const std::string& line : run.game.engine().Get<Log>().Recent())
    EXPECT_EQ(line.find("ui/"), std::string::npos) << line;
}

// A broken page in the real level scene: the scene is built and played, the faulty button is
// deaf, the other buttons work, and each fault is named.
class BrokenPages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tethered-layouts-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "ui");
    std::ifstream in(AssetDir() / "ui/level_pause.json");
    nlohmann::json pause = nlohmann::json::parse(in);
    auto& panel = pause["objects"][0]["children"][1];
    auto& items = panel["children"];
    items[0]["colour"] = "gold";         // Heading: unknown key
    items[0]["fontSize"] = "96px";       // Heading: wrong type
    items[1]["onClick"] = "ResumeClik";  // ResumeClick: unknown operation
    items[3]["icon"] = "hoem";           // HomeClick: missing picture
    std::ofstream(dir / "ui/level_pause.json") << pause.dump(1);
    std::ofstream(dir / "ui/level_fail.json") << "{ this is not a layout";
    saved = SetAssetSource(AssetFolder(dir, AssetFolder(AssetDir())));
  }
  void TearDown() override {
    SetAssetSource(std::move(saved));
    fs::remove_all(dir);
  }
  fs::path dir;
  std::unique_ptr<AssetSource> saved;
};

TEST_F(BrokenPages, TheLevelIsBuiltAndPlayedAndEachFaultNamed) {
  testing::LevelRun run;
  Log& log = run.game.engine().Get<Log>();
  log.SetEcho(false);
  run.EnterTestMode(1);
  run.game.Run(1);
  for (const char* m :
       {"ui/level_pause.json: pausePage/Panel/Heading.colour: unknown field, ignored",
        "ui/level_pause.json: pausePage/Panel/Heading.fontSize: must be a number from 1 to 1000, "
        "got a string",
        "ui/level_pause.json: pausePage/Panel/ResumeClick.onClick: unknown operation "
        "\"ResumeClik\"",
        "ui/level_pause.json: pausePage/Panel/HomeClick.icon: no picture named \"hoem\"",
        "ui/level_fail.json: is not valid JSON ("})
    EXPECT_TRUE(log.Contains(m)) << m;
  GameObject* pause = run.gm().pausePage.get();
  ASSERT_NE(pause, nullptr);
  run.gm().PauseClick();
  run.game.Frames(30);
  ASSERT_TRUE(pause->ActiveInHierarchy());
  // The deaf button leaves the page up; home still goes home.
  EXPECT_TRUE(run.game.Press("ResumeClick"));
  run.game.Frames(30);
  EXPECT_TRUE(pause->ActiveInHierarchy());
  EXPECT_TRUE(run.game.Press("HomeClick"));
  run.game.Run(1);
  EXPECT_EQ(run.game.engine().ActiveScene().name, scenes::kMenuSceneName);
}

}  // namespace
}  // namespace tethered
