// The level scene's interface, read from its layout files (assets/ui/level_*.json): the HUD, the
// on-screen driving controls, the start sequence's pages, the pre-fail popup, the result and
// pause pages, the celebration. What stays here is what the files cannot say: the game's
// components on the controls and read-outs, and the chain gauge's bands, laid from its limits.
#include "scenes/level_pages.h"

#include <string>
#include <utility>

#include "frontend/key_focus.h"
#include "level/hud_gauges.h"
#include "level/pad_hints.h"
#include "level/run_stars.h"
#include "platform/vehicle.h"
#include "scenes/page_layout.h"
#include "scenes/ui_builder.h"
#include "uimotion/drive_control_look.h"

namespace tethered::scenes {

namespace {

// In drawing order: later files draw on top and take touches first.
constexpr const char* kLayouts[] = {
    "ui/level_hud.json",   "ui/level_controls.json",      "ui/level_count_down.json",
    "ui/level_help.json",  "ui/level_finish_banner.json", "ui/level_instructions.json",
    "ui/level_pause.json", "ui/level_pre_fail.json",      "ui/level_complete.json",
    "ui/level_fail.json",  "ui/level_celebration.json",   "ui/level_loading.json"};

// Looks up each control by its layout name and adds the behaviour the files cannot hold. The
// layouts must be loaded first, and renaming a control in its file means renaming it here too.
void WireControls(PageLayouts& ui, LevelPages& p) {
  p.controls = &ui.Object("controls");
  const std::pair<const char*, DriveKind> drives[] = {{"SteerLeft", DriveKind::Left},
                                                      {"SteerRight", DriveKind::Right},
                                                      {"BrakePedal", DriveKind::Brake},
                                                      {"GasPedal", DriveKind::Gas}};
  // Each name is paired with the one action it drives, so a new pedal or arrow needs only a row in
  // the table above and an object of that name in the layout.
  for (const auto& [name, kind] : drives) {
    GameObject& control = ui.Object(name);
    control.AddComponent<HoldLook>();
    control.AddComponent<DriveButton>().kind = kind;
  }
  GameObject& gear = ui.Object("GearSelector");
  gear.AddComponent<HoldLook>();
  gear.AddComponent<GearSelector>().cycle = true;
  // The read-out shares the selector's object. Its lamps go in as D, N, R, and the list holds bare
  // references, so keep that order.
  auto& display = gear.AddComponent<GearDisplay>();
  display.caption = ui.TextAt("GearSelector/Gear").refAs<Text>();
  for (const char* lamp : {"LampD", "LampN", "LampR"})
    display.lamps.push_back(ui.ImageAt(std::string("GearSelector/") + lamp).refAs<Image>());

  // Makes one hint from a control's name: the control needs a PadHint child with a Label under it,
  // and `before` and `after` are the text put around the button.
  auto hint = [&](const std::string& control, std::vector<PadButton> buttons,
                  std::string before = "", std::string after = "") {
    return PadHints::Hint{ui.Object(control + "/PadHint").ref(),
                          ui.TextAt(control + "/PadHint/Label").refAs<Text>(), std::move(buttons),
                          std::move(before), std::move(after), {}};
  };
  // The pedals, the gear and pause show the buttons the player bound; the stick always steers.
  auto bound = [&](const std::string& control, std::vector<DriveAction> actions) {
    // Starts from a hint with no fixed buttons and fills in the actions instead, so no button is
    // written down here for a control the player can rebind.
    PadHints::Hint h = hint(control, {});
    h.actions = std::move(actions);
    return h;
  };
  // The arrows go on the outer side of the stick's label: "< " comes before it for left, " >"
  // after it for right.
  p.controls->AddComponent<PadHints>().hints = {
      hint("SteerLeft", {PadButton::LeftStick}, "< "),
      hint("SteerRight", {PadButton::LeftStick}, "", " >"),
      bound("BrakePedal", {DriveAction::Brake}), bound("GasPedal", {DriveAction::Gas}),
      bound("GearSelector", {DriveAction::GearDown, DriveAction::GearUp})};
  // The pause button shows with the HUD, not with the controls.
  ui.Object("PauseClick").AddComponent<PadHints>().hints = {
      bound("PauseClick", {DriveAction::Pause})};
}

void WireSpeedometer(PageLayouts& ui, LevelPages& p) {
  p.speedometer = &ui.Object("Speedometer");
  p.speedTxt = &ui.TextAt("speedTxt");
  p.speedCueTxt = &ui.TextAt("speedCueTxt");
  p.computerSpeedTxt = &ui.TextAt("computerSpeedTxt");
  // The component gets references to the same labels that `p` hands back, so the meter and the
  // level scene work on one set of texts.
  auto& meter = p.speedometer->AddComponent<Speedometer>();
  meter.speedTxt = p.speedTxt->refAs<Text>();
  meter.computerTxt = p.computerSpeedTxt->refAs<Text>();
  meter.cueTxt = p.speedCueTxt->refAs<Text>();
  meter.face = ui.ImageAt("Speedometer").refAs<Image>();
}

// The gauge's bands lie under its bar in the colours of its limits, dimmed.
void WireChainGauge(Engine& e, PageLayouts& ui, LevelPages& p) {
  p.chainGauge = &ui.Object("ChainGauge");
  // Added before the bands are laid, because their edges and colours are read from this
  // component's own limits.
  auto& gauge = p.chainGauge->AddComponent<ChainGauge>();
  const UIRect* barRect = ui.Object("ChainGauge/ChainBar").GetComponent<UIRect>();
  // Without a UIRect on the bar, the bands are laid for a bar 290 by 40.
  const Vec2 bar = barRect ? barRect->size : Vec2{290, 40};
  GameObject& bands = ui.Object("ChainGauge/ChainBar/Bands");
  // Four edges bound three bands: band i runs from edges[i] to edges[i + 1] in colours[i]. The
  // limits must rise from 0 to 1, or a band's width comes out negative.
  const float edges[] = {0, gauge.tautAt, gauge.tearingAt, 1};
  const Color colours[] = {gauge.slackColor, gauge.tautColor, gauge.tearingColor};
  for (int i = 0; i < 3; ++i) {
    const float from = edges[i] * bar.x, to = edges[i + 1] * bar.x;
    // Positions count from the bar's middle, hence the half-width taken off. On a 290 by 40 bar, a
    // band from 0 to 0.5 spans 0 to 145, so its centre is at -72.5 and its width 141; the 4 taken
    // off leaves a gap between neighbours. Its y of -15 and height of 10 set it against the bar's
    // edge at -20.
    GameObject& band = Element(e, bands, "Band", {-bar.x / 2 + (from + to) / 2, -bar.y / 2 + 5},
                               {to - from - 4, 10});
    Color c = colours[i];
    c.a = 0.8f;
    // The bands are only a backdrop, so they must not catch touches.
    AddImage(band, c, {}, 4).raycastTarget = false;
  }
  p.chainFill = &ui.ImageAt("chainFill");
  // Fill and word both start in the slack colour, matching a chain not yet pulled.
  p.chainFill->color = gauge.slackColor;
  p.chainWord = &ui.TextAt("chainWord");
  p.chainWord->color = gauge.slackColor;
  gauge.fill = p.chainFill->refAs<Image>();
  gauge.word = p.chainWord->refAs<Text>();
}

// The run is watched from its own object, which lives as long as the scene; the complete page
// shows what it saw.
void WireStars(Engine& e, PageLayouts& ui, LevelPages& p) {
  auto& watch = e.CreateObject("RunStars").AddComponent<RunStars>();
  // Reads `p.chainGauge`, and `p.levelCompletePage` below, so both must be set before this is
  // called.
  if (auto* gauge = p.chainGauge->GetComponent<ChainGauge>())
    watch.gauge = gauge->refAs<ChainGauge>();
  auto& page = p.levelCompletePage->AddComponent<StarsPage>();
  // Stars are taken in the order of the children; a child without an Image is passed over.
  for (GameObject* star : ui.Object("levelCompletePage/Panel/Stars").Children())
    if (auto* image = star->GetComponent<Image>()) page.stars.push_back(image->refAs<Image>());
  // The earned colour is the one the layout gives the first star, so it is changed in the file.
  // With no stars the page keeps its own default.
  if (!page.stars.empty())
    if (Image* first = page.stars.front().get()) page.earnedColor = first->color;
  for (const char* rule : {"starRule1", "starRule2", "starRule3"})
    page.rules.push_back(ui.TextAt(rule).refAs<Text>());
}

// Turns the actions into a table keyed by the operation names the layout files use.
LayoutOperations Operations(const LevelPageActions& a) {
  const std::pair<const char*, const std::function<void()>*> actions[] = {
      {"HideInstruction_1", &a.HideInstruction_1},
      {"HideInstruction_2", &a.HideInstruction_2},
      {"PauseClick", &a.PauseClick},
      {"ResumeClick", &a.ResumeClick},
      {"HomeClick", &a.HomeClick},
      {"PauseRetryClick", &a.PauseRetryClick},
      {"RetryClick", &a.RetryClick},
      {"NextBtnClick", &a.NextBtnClick},
      {"doubleCoins", &a.doubleCoins},
      {"WatchVideoAndContinue", &a.WatchVideoAndContinue},
      {"ClosePreLevelPopUp", &a.ClosePreLevelPopUp},
      {"FailHomeClick", &a.FailHomeClick}};
  LayoutOperations ops;
  // Each entry holds its own copy of the function, so the table outlives `a`, and a later change
  // to `a` does not reach the buttons. An empty function is checked at the press and does nothing.
  for (const auto& [name, action] : actions)
    ops[name] = [f = *action](GameObject&, const std::string&) {
      if (f) f();
    };
  return ops;
}

}  // namespace

// Loads every layout, then finds the parts by name and wires them, and binds the buttons last. The
// result holds plain pointers into the scene, good only while those objects exist.
LevelPages BuildLevelPages(Engine& e, const LevelPageActions& actions) {
  LevelPages p;
  GameObject& canvas = MakeCanvas(e, "Canvas");
  p.canvas = &canvas;
  PageLayouts ui(e);
  for (const char* file : kLayouts) ui.Load(file, &canvas);

  p.totalCoins = &ui.TextAt("totalCoins");
  p.timeToReachText = &ui.TextAt("timeToReachText");
  p.aiSpeedTxtDescription = &ui.TextAt("aiSpeedTxtDescription");
  p.outOfTimeTxt = &ui.TextAt("outOfTimeTxt");
  p.pauseButton = &ui.Object("PauseClick");
  WireControls(ui, p);
  WireSpeedometer(ui, p);
  WireChainGauge(e, ui, p);
  p.countDownTxt = &ui.TextAt("countDownTxt");
  p.help = &ui.Object("help");
  p.handHelp = &ui.Object("handHelp");
  p.instruction_1 = &ui.Object("instruction_1");
  p.instruction_2 = &ui.Object("instruction_2");
  p.pausePage = &ui.Object("pausePage");
  p.preLevelFailPage = &ui.Object("preLevelFailPage");
  p.youCrashed = &ui.Object("youCrashed");
  p.timeUp = &ui.Object("timeUp");
  p.continueBtn = &ui.Object("continueBtn");
  p.levelCompletePage = &ui.Object("levelCompletePage");
  // Has to follow WireChainGauge and the line that sets `levelCompletePage`, since it uses both.
  WireStars(e, ui, p);
  p.completeTotalCoinsText = &ui.TextAt("completeCoins/totalCoinsText");
  p.levelRewardTxt = &ui.TextAt("levelRewardTxt");
  p.totalScoreTxt = &ui.TextAt("totalScoreTxt");
  p.doubleCoinsPopup = &ui.Object("DoubleMyCoinsPopUP");
  p.levelFailPage = &ui.Object("levelFailPage");
  p.failTotalCoinsText = &ui.TextAt("failCoins");
  p.failHeadingTxt = &ui.TextAt("failHeadingTxt");
  p.failReasonTxt = &ui.TextAt("failReasonTxt");
  p.failAdviceTxt = &ui.TextAt("failAdviceTxt");
  for (const char* part : {"Confetti", "Fireworks", "FinishBanner"})
    p.celebration.push_back(&ui.Object(part));
  p.loading = &ui.Object("loading");
  p.screenFader = &ui.ImageAt("screenFader");
  // The menu's ring, over the pages that ask the player something; while none shows, the keys
  // and the pad drive.
  GameObject& focus = ui.Load("ui/menu_focus.json", nullptr);
  // The ring has its own layout, loaded without the canvas as parent, and is looked up through the
  // same `ui`.
  auto& ring = focus.AddComponent<KeyFocus>();
  ring.ring = ui.Object("FocusRing").ref();
  // These pointers are followed here, so each page must be found above first. A new page that asks
  // the player something belongs in this list.
  for (GameObject* page : {p.instruction_1, p.instruction_2, p.pausePage, p.preLevelFailPage,
                           p.levelCompletePage, p.levelFailPage})
    ring.pages.push_back(page->ref());
  // Comes after the last Load, so the buttons of every layout are there to be matched with their
  // operations.
  ui.Bind(Operations(actions));
  return p;
}

}  // namespace tethered::scenes
